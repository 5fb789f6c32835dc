-- Step 44.
--@ policy version
UPDATE VERSION SET VERSION = 44^

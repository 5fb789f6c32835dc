-- Step 61.
--@ policy version
UPDATE VERSION SET VERSION = 61^

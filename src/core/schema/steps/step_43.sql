-- Step 43.
--@ policy version
UPDATE VERSION SET VERSION = 43^

-- Step 63. Last-modification column and trigger on every other table (done in code).
--@ policy stop
--@ code last-modification
UPDATE VERSION SET VERSION = 63^

-- Step 75. One row per article in a supplier's price list.
-- Two imports of one list at once left every row twice; the first of each
-- pair stays (the copies came from the same file) before the key is made.
--@ policy stop
DELETE FROM TARIFAS_PROVEEDOR T WHERE EXISTS (SELECT 1 FROM TARIFAS_PROVEEDOR D
  WHERE D.TARIFA = T.TARIFA AND D.CODIGO_ARTICULO = T.CODIGO_ARTICULO AND D.ID < T.ID)^
CREATE UNIQUE INDEX UNQ_TARIFAS_PROVEEDOR_CODIGO ON TARIFAS_PROVEEDOR (TARIFA, CODIGO_ARTICULO)^
UPDATE VERSION SET VERSION = 75^

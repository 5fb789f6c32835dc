-- Step 54. Series and payment form of the cash-box movements, taken from their concept (done in code).
--@ policy ignore
--@ block
ALTER TABLE MOVIMIENTOS_CAJAS ADD SERIE_FACTURA SERIE_DOCUMENTO_DMN^
ALTER TABLE MOVIMIENTOS_CAJAS ADD FORMA_PAGO FORMA_PAGO_DMN^
UPDATE VERSION SET VERSION = 54^
--@ code cash-movements
--@ end
UPDATE VERSION SET VERSION = 54^

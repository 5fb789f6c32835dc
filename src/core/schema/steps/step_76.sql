-- Step 76. The till's tickets within the day's invoice.
-- The last ticket, a ticket's lines and its totals were found along the
-- invoice's index, which reads every line of the day: a busy till slowed
-- down as the day went on. A descending index to the ticket reads a few
-- pages at any hour (and serves MAX(TICKET) from its first entry).
--@ policy ignore
CREATE DESCENDING INDEX IDX_LINEAS_FACTURAS_TICKET ON LINEAS_FACTURAS (SERIE_FACTURA, FACTURA, TICKET)^
UPDATE VERSION SET VERSION = 76^

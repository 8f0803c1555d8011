-- Dates the demo's documents from today: invoices 0 to 66 and notes 1 to 14 in
-- the current month up to today, invoices 67 on and note 15 in the previous
-- month. Run after facturacion.sql and again on every later day, so that the
-- default dates of a search find them; the export marks are left as they are.
UPDATE C1000014 SET fecha = CASE
    WHEN codigo > 66 THEN LAST_DAY(CURDATE() - INTERVAL 1 MONTH) - INTERVAL ((codigo - 67) * 3) DAY
    ELSE CURDATE() - INTERVAL ((codigo * 7) MOD DAYOFMONTH(CURDATE())) DAY
  END
WHERE codigo >= 0;
UPDATE C0000022 SET fecha = CASE
    WHEN codigo = 15 THEN LAST_DAY(CURDATE() - INTERVAL 1 MONTH) - INTERVAL 1 DAY
    ELSE CURDATE() - INTERVAL ((codigo * 5) MOD DAYOFMONTH(CURDATE())) DAY
  END
WHERE codigo >= 0;

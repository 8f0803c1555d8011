-- Invoicing database of the demo: documents, lines, concepts and code tables.
-- Load over a utf8mb4 connection into a MariaDB database that holds the
-- tables of facturacion_tablas.sql. Every statement ends with ";" at the end of
-- a line and no literal holds a ";", so a loader may split on that.
-- Documents are loaded dated today; fechas.sql then spreads them over the
-- current month and the previous one. Everything else is fixed, so each load
-- gives the same rows.
-- The document types (IMPR0005) come as a suite in use holds them, with Lumo
-- codes for types 1 to 3 and none for type 4; the program creates and seeds
-- the printer tables (IMPR0001 to IMPR0004) and the currencies (D0000010) itself.

DROP TABLE IF EXISTS C0000068;
DROP TABLE IF EXISTS IMPR0005;

CREATE TABLE IMPR0005 (codigo integer, nombre varchar(100), tipo varchar(1), cod_ext varchar(3));
INSERT INTO IMPR0005 (codigo, nombre, tipo, cod_ext) VALUES
  (1, 'FACTURA CREDITO', 'F', 'FCR'),
  (2, 'FACTURA CONTADO', 'F', 'FCO'),
  (3, 'NOTA DE CREDITO', 'C', 'NCR'),
  (4, 'NOTA DE DEBITO', 'D', NULL);

CREATE TABLE C0000068 (
  preimpreso integer
);

-- Concepts 6, 8 and 10 have no accounting code yet.
INSERT INTO C0000010 (codigo, nombre, codext) VALUES
  (1, 'Venta de mercaderías', '4111001'),
  (2, 'Servicios de mantenimiento', '4112001'),
  (3, 'Fletes y acarreos', '4113001'),
  (4, 'Intereses por mora', '4211003'),
  (5, 'Descuentos concedidos', '4119001'),
  (6, 'Instalación y puesta en marcha', NULL),
  (7, 'Alquiler de equipos', '4114002'),
  (8, 'Reparaciones en taller', ''),
  (9, 'Comisiones por intermediación', '4115001'),
  (10, 'Envases y embalajes', NULL),
  (11, 'Diferencia de cambio', '4311001'),
  (12, 'Asesoramiento técnico', '4112002'),
  (13, 'Señas y anticipos', '2131001');

-- Real (76) has no Lumo code.
INSERT INTO explumomon (codigo, cod_ext) VALUES
  (858, 'UYU'),
  (840, 'USD'),
  (32, 'ARS'),
  (902, 'EUR');

-- Identity documents of customers; type 4 (foreign document) has no code.
INSERT INTO explumotdoc (codigo, cod_ext) VALUES
  (1, 'RUT'),
  (2, 'CI'),
  (3, 'CI');

-- Invoices 1 to 66 in the current month up to today: every 13th annulled,
-- every 11th already exported (id_exportacion 1), the others not exported
-- under each of the forms 0, NULL and -1. Invoice 0 never counts (codigo > 0),
-- 67 to 69 fall in the previous month. Customer 20, "Cliente Contado", is no
-- customer of the warehouse. Invoice 47 has type 5, which the program seeds
-- only when FACTURACION/DEBITO is SI. Real (76) on invoice 53 has no Lumo code.
INSERT INTO C1000014 (codigo, tipo, numero, cliente, fecha, moneda, plazo, transporte, anulada, id_exportacion)
WITH RECURSIVE seq (n) AS (
  SELECT 0
  UNION ALL
  SELECT n + 1 FROM seq WHERE n < 69
),
clientes (id, nombre) AS (
  VALUES
    (1, 'Distribuidora del Este S.A.'),
    (2, 'Almacén La Oriental'),
    (3, 'Muñoz y Peña Ltda.'),
    (4, 'Panadería O''Higgins'),
    (5, CONCAT('Estudio Suárez', CHAR(92 USING utf8mb4), 'Ríos & Asoc.')),
    (6, 'Cooperativa Agraria de Tacuarembó'),
    (7, 'Estancia El Ñandú'),
    (8, 'Café Brasilero'),
    (9, 'Transportes Güemes S.R.L.'),
    (10, 'Librería Cervantes'),
    (11, 'Talleres D''Alessandro Hnos.'),
    (12, 'Óptica Ibáñez'),
    (13, 'Supermercado Las Acacias S.R.L.'),
    (14, 'Juan Pérez Rodríguez'),
    (15, 'María José Fernández'),
    (16, 'Agropecuaria Río Negro S.A.'),
    (17, 'Hotel Cañada Grande'),
    (18, 'Construcciones Ituzaingó y Compañía Sociedad Anónima'),
    (19, 'Farmacia Nueva Helvecia'),
    (20, 'Cliente Contado')
),
facturas AS (
  SELECT
    n,
    CASE
      WHEN n = 47 THEN 5
      WHEN n MOD 20 = 19 OR n MOD 3 = 0 THEN 2
      ELSE 1
    END AS tipo
  FROM seq
)
SELECT
  f.n,
  f.tipo,
  CASE WHEN f.tipo = 2 THEN CONCAT(7200 + f.n, '/B') ELSE LPAD(4500 + f.n, 7, '0') END,
  c.nombre,
  CURDATE(),
  CASE
    WHEN f.n = 29 THEN 902
    WHEN f.n = 53 THEN 76
    WHEN f.n MOD 4 = 0 THEN 840
    ELSE 858
  END,
  CASE WHEN f.tipo = 2 THEN 0 ELSE ELT(f.n MOD 3, 30, 60) END,
  CASE f.n MOD 5
    WHEN 0 THEN 'Retira el cliente'
    WHEN 1 THEN 'Transportes Güemes S.R.L. – camión SCA 4512'
    WHEN 2 THEN NULL
    WHEN 3 THEN 'Agencia Central – envío a domicilio'
    ELSE ''
  END,
  CASE
    WHEN f.n > 0 AND f.n MOD 13 = 0 THEN 1
    WHEN f.n MOD 2 = 0 THEN 0
    ELSE NULL
  END,
  CASE
    WHEN f.n > 0 AND f.n MOD 11 = 0 THEN 1
    WHEN f.n MOD 3 = 0 THEN NULL
    WHEN f.n MOD 7 = 0 THEN -1
    ELSE 0
  END
FROM facturas f
JOIN clientes c ON c.id = f.n MOD 20 + 1;

-- Two to five lines per invoice. A line of concept 6, 8 or 10 (no code) on
-- every invoice ending in 7, concept 99 (no such concept) on invoice 38, and
-- discounts as negative amounts.
INSERT INTO C0000015 (factura, renglon, concepto, importe, descripcion)
WITH RECURSIVE renglones (renglon) AS (
  SELECT 1
  UNION ALL
  SELECT renglon + 1 FROM renglones WHERE renglon < 5
),
lineas AS (
  SELECT
    f.codigo AS factura,
    r.renglon,
    CASE
      WHEN f.codigo = 38 AND r.renglon = 1 THEN 99
      WHEN f.codigo MOD 10 = 7 AND r.renglon = 2 THEN ELT((f.codigo DIV 10) MOD 3 + 1, 6, 8, 10)
      ELSE ELT((f.codigo + r.renglon * 4) MOD 9 + 1, 1, 2, 3, 4, 5, 7, 9, 11, 12)
    END AS concepto
  FROM C1000014 f
  JOIN renglones r ON r.renglon <= 2 + (f.codigo * 7) MOD 4
)
SELECT
  l.factura,
  l.renglon,
  l.concepto,
  CASE
    WHEN l.concepto = 5 THEN -ROUND(5.5 + (l.factura * 13) MOD 50, 2)
    ELSE ROUND(12.75 + ((l.factura * 37 + l.renglon * 113) MOD 900) * 1.5, 2)
  END,
  CASE
    WHEN l.factura = 5 AND l.renglon = 1 THEN 'Flete Montevideo – Łódź, contenedor de 40'''
    ELSE CONCAT(COALESCE(k.nombre, 'Artículo discontinuado'), ' s/remito ', LPAD(l.factura * 10 + l.renglon, 6, '0'))
  END
FROM lineas l
LEFT JOIN C0000010 k ON k.codigo = l.concepto;

-- Notes 1 to 14 in the current month: note 6 annulled, note 10 already
-- exported. Note n credits invoice 3n+2 (27 instead of the annulled 26), with
-- one line per line of that invoice. Note 9 is a debit note (type 4). Note 15
-- is from the previous month.
INSERT INTO C0000022 (codigo, tipo, numero, cliente, fecha, moneda, anulada, id_exportacion)
WITH RECURSIVE seq (n) AS (
  SELECT 1
  UNION ALL
  SELECT n + 1 FROM seq WHERE n < 15
)
SELECT
  s.n,
  CASE WHEN s.n = 9 THEN 4 ELSE 3 END,
  LPAD(300 + s.n, 6, '0'),
  f.cliente,
  CURDATE(),
  f.moneda,
  CASE WHEN s.n = 6 THEN 1 ELSE 0 END,
  CASE WHEN s.n = 10 THEN 1 WHEN s.n MOD 2 = 0 THEN NULL ELSE 0 END
FROM seq s
JOIN C1000014 f ON f.codigo = CASE WHEN s.n = 8 THEN 27 ELSE 3 * s.n + 2 END;

INSERT INTO C0000023 (contado, item, factura, ren_factura, valor, descripcion)
SELECT
  n.codigo,
  l.renglon,
  l.factura,
  l.renglon,
  ROUND(ABS(l.importe) * 0.10, 2),
  CONCAT('Bonificación 10% s/factura ', f.numero)
FROM C0000022 n
JOIN C1000014 f ON f.codigo = CASE WHEN n.codigo = 8 THEN 27 ELSE 3 * n.codigo + 2 END
JOIN C0000015 l ON l.factura = f.codigo;

-- A note line pointing to an invoice line that does not exist.
INSERT INTO C0000023 (contado, item, factura, ren_factura, valor, descripcion) VALUES
  (12, 9, 38, 9, 150.00, 'Ajuste por diferencia de precio');

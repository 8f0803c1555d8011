-- The invoicing database's tables that the search and the export read:
-- documents, their lines, concepts and the Lumo code tables. Loaded before the
-- demo's data, by the tests and by the benchmark. Each statement ends with ";"
-- at the end of a line, so a loader may split on that.

DROP TABLE IF EXISTS C1000014;
DROP TABLE IF EXISTS C0000015;
DROP TABLE IF EXISTS C0000022;
DROP TABLE IF EXISTS C0000023;
DROP TABLE IF EXISTS C0000010;
DROP TABLE IF EXISTS explumomon;
DROP TABLE IF EXISTS explumotdoc;

-- Invoices and their lines.
CREATE TABLE C1000014 (
  codigo integer PRIMARY KEY,
  tipo integer,
  numero varchar(20),
  cliente varchar(100),
  fecha datetime,
  moneda integer,
  plazo integer,
  transporte varchar(200),
  anulada integer,
  id_exportacion integer
);

CREATE TABLE C0000015 (
  factura integer,
  renglon integer,
  concepto integer,
  importe double,
  descripcion varchar(100),
  PRIMARY KEY (factura, renglon)
);

-- Notes and their lines, each naming a line of an invoice.
CREATE TABLE C0000022 (
  codigo integer PRIMARY KEY,
  tipo integer,
  numero varchar(20),
  cliente varchar(100),
  fecha datetime,
  moneda integer,
  anulada integer,
  id_exportacion integer
);

CREATE TABLE C0000023 (
  contado integer,
  item integer,
  factura integer,
  ren_factura integer,
  valor double,
  descripcion varchar(100),
  PRIMARY KEY (contado, item)
);

-- Concepts with their accounting codes.
CREATE TABLE C0000010 (
  codigo integer PRIMARY KEY,
  nombre varchar(60),
  codext varchar(12)
);

-- Lumo codes of currencies and of identity-document types.
CREATE TABLE explumomon (
  codigo integer PRIMARY KEY,
  cod_ext varchar(10)
);

CREATE TABLE explumotdoc (
  codigo integer PRIMARY KEY,
  cod_ext varchar(3)
);

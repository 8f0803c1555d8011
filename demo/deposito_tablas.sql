-- The warehouse database's customer master, found by name from the invoicing
-- database. Loaded before the demo's data, by the tests and by the benchmark.

DROP TABLE IF EXISTS DUA00004;

CREATE TABLE DUA00004 (
  codigo varchar(12),
  nombre varchar(100),
  cod_ext_lumo varchar(12),
  ciudad varchar(40),
  direccion varchar(60),
  tipo integer,
  KEY (nombre)
);

-- Warehouse database of the demo: the suite's customer master.
-- Load into an empty MariaDB database over a utf8mb4 connection. Every
-- statement ends with ";" at the end of a line and no literal holds a ";",
-- so a loader may split on that.
-- Customers are found by name from the invoicing database: the names here
-- must stay equal to those in facturacion.sql.

DROP TABLE IF EXISTS DUA00004;

CREATE TABLE DUA00004 (
  codigo integer NOT NULL PRIMARY KEY,
  nombre varchar(100) NOT NULL,
  ciudad varchar(40),
  direccion varchar(60),
  telefono varchar(20),
  tipo integer,
  documento varchar(20),
  cod_ext_lumo varchar(12)
);

-- tipo is the identity document: 1 RUT, 2 and 3 national identity card,
-- 4 foreign document (no Lumo code for it in explumotdoc).
-- Customers 10004, 10007 and 10012 have no accounting code yet.
-- CHAR(92) is a backslash, written so whatever the server's escape mode.
INSERT INTO DUA00004 (codigo, nombre, ciudad, direccion, telefono, tipo, documento, cod_ext_lumo) VALUES
  (10001, 'Distribuidora del Este S.A.', 'Maldonado', 'Av. Roosevelt 2145', '4222 3150', 1, '210045670012', '1121001'),
  (10002, 'Almacén La Oriental', 'Paysandú', '18 de Julio 1033', '4722 4410', 1, '120033450019', '1121002'),
  (10003, 'Muñoz y Peña Ltda.', 'Salto', 'Uruguay 640', '4733 2291', 1, '130021880015', '1121003'),
  (10004, 'Panadería O''Higgins', 'Rivera', 'Sarandí 512', '4622 7080', 2, '3.456.789-2', NULL),
  (10005, CONCAT('Estudio Suárez', CHAR(92 USING utf8mb4), 'Ríos & Asoc.'), 'Montevideo', 'Misiones 1371 of. 402', '2915 6620', 1, '214417550013', '1121005'),
  (10006, 'Cooperativa Agraria de Tacuarembó', 'Tacuarembó', 'Ruta 5 km 389', '4632 1187', 1, '150012660010', '1121006'),
  (10007, 'Estancia El Ñandú', 'Durazno', 'Camino Vecinal s/n', '4362 9041', 1, '160078120018', ''),
  (10008, 'Café Brasilero', 'Montevideo', 'Ituzaingó 1447', '2915 0510', 1, '211198300016', '1121008'),
  (10009, 'Transportes Güemes S.R.L.', 'Colonia del Sacramento', 'Gral. Flores 380', '4522 3307', 1, '170055490011', '1121009'),
  (10010, 'Librería Cervantes', 'Mercedes', 'Giménez 715', '4532 2654', 1, '180066210014', '1121010'),
  (10011, 'Talleres D''Alessandro Hnos.', 'Las Piedras', 'Av. Artigas 655', '2364 1198', 1, '020087340017', '1121011'),
  (10012, 'Óptica Ibáñez', 'Florida', 'Independencia 880', '4352 2470', 2, '4.102.336-7', NULL),
  (10013, 'Supermercado Las Acacias S.R.L.', 'Canelones', 'Treinta y Tres 402', '4332 5566', 1, '020134560019', '1121013'),
  (10014, 'Juan Pérez Rodríguez', 'Minas', 'Batlle y Ordóñez 1210', '4442 7731', 3, '1.987.654-3', '1121014'),
  (10015, 'María José Fernández', 'San José de Mayo', '25 de Agosto 455', '4342 8812', 3, '2.345.678-1', '1121015'),
  (10016, 'Agropecuaria Río Negro S.A.', 'Fray Bentos', 'Rincón 1130', '4562 3009', 1, '190045120018', '1121016'),
  (10017, 'Hotel Cañada Grande', 'Punta del Este', 'Rambla Claudio Williman parada 7', '4249 0133', 1, '100098760012', '1121017'),
  (10018, 'Construcciones Ituzaingó y Compañía Sociedad Anónima', 'Montevideo', 'Bvar. España 2620', '2711 4450', 1, '215566780010', '1121018'),
  (10019, 'Farmacia Nueva Helvecia', 'Nueva Helvecia', 'Treinta y Tres 1201', '4554 4218', 4, 'AR-27345678', '1121019');

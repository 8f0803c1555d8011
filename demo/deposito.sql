-- Warehouse database of the demo: the suite's customer master.
-- Load over a utf8mb4 connection into a MariaDB database that holds the
-- tables of deposito_tablas.sql. Every statement ends with ";" at the end of
-- a line and no literal holds a ";", so a loader may split on that.
-- Customers are found by name from the invoicing database: the names here
-- must stay equal to those in facturacion.sql.

-- tipo is the identity document: 1 RUT, 2 and 3 national identity card,
-- 4 foreign document (no Lumo code for it in explumotdoc).
-- Customers 10004, 10007 and 10012 have no accounting code yet.
-- CHAR(92) is a backslash, written so whatever the server's escape mode.
INSERT INTO DUA00004 (codigo, nombre, ciudad, direccion, tipo, cod_ext_lumo) VALUES
  (10001, 'Distribuidora del Este S.A.', 'Maldonado', 'Av. Roosevelt 2145', 1, '1121001'),
  (10002, 'Almacén La Oriental', 'Paysandú', '18 de Julio 1033', 1, '1121002'),
  (10003, 'Muñoz y Peña Ltda.', 'Salto', 'Uruguay 640', 1, '1121003'),
  (10004, 'Panadería O''Higgins', 'Rivera', 'Sarandí 512', 2, NULL),
  (10005, CONCAT('Estudio Suárez', CHAR(92 USING utf8mb4), 'Ríos & Asoc.'), 'Montevideo', 'Misiones 1371 of. 402', 1, '1121005'),
  (10006, 'Cooperativa Agraria de Tacuarembó', 'Tacuarembó', 'Ruta 5 km 389', 1, '1121006'),
  (10007, 'Estancia El Ñandú', 'Durazno', 'Camino Vecinal s/n', 1, ''),
  (10008, 'Café Brasilero', 'Montevideo', 'Ituzaingó 1447', 1, '1121008'),
  (10009, 'Transportes Güemes S.R.L.', 'Colonia del Sacramento', 'Gral. Flores 380', 1, '1121009'),
  (10010, 'Librería Cervantes', 'Mercedes', 'Giménez 715', 1, '1121010'),
  (10011, 'Talleres D''Alessandro Hnos.', 'Las Piedras', 'Av. Artigas 655', 1, '1121011'),
  (10012, 'Óptica Ibáñez', 'Florida', 'Independencia 880', 2, NULL),
  (10013, 'Supermercado Las Acacias S.R.L.', 'Canelones', 'Treinta y Tres 402', 1, '1121013'),
  (10014, 'Juan Pérez Rodríguez', 'Minas', 'Batlle y Ordóñez 1210', 3, '1121014'),
  (10015, 'María José Fernández', 'San José de Mayo', '25 de Agosto 455', 3, '1121015'),
  (10016, 'Agropecuaria Río Negro S.A.', 'Fray Bentos', 'Rincón 1130', 1, '1121016'),
  (10017, 'Hotel Cañada Grande', 'Punta del Este', 'Rambla Claudio Williman parada 7', 1, '1121017'),
  (10018, 'Construcciones Ituzaingó y Compañía Sociedad Anónima', 'Montevideo', 'Bvar. España 2620', 1, '1121018'),
  (10019, 'Farmacia Nueva Helvecia', 'Nueva Helvecia', 'Treinta y Tres 1201', 4, '1121019');

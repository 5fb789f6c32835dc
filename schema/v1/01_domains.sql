-- Domains, roles and exceptions of the version-1 schema.
-- Widths follow the columns the programs declare for these values; the
-- upgrade steps rely on several of them (see the notes).

CREATE DOMAIN ALMACEN_DMN               AS VARCHAR(2);
CREATE DOMAIN AGENCIA_DMN               AS VARCHAR(15);
-- Units: three decimals; 18 digits so that stock totals never overflow.
CREATE DOMAIN CANTIDAD_DMN              AS NUMERIC(18,3);
CREATE DOMAIN CIUDAD_DMN                AS VARCHAR(50);
CREATE DOMAIN CODIGO_ARTICULO_DMN       AS VARCHAR(18);
-- Code of a customer's shipping address ("00" is the main one).
CREATE DOMAIN CODIGO_DIRECCION_DMN      AS VARCHAR(2);
CREATE DOMAIN CONDICION_DMN             AS VARCHAR(10);
-- Passwords are stored as Argon2id hash strings (up to 128 characters).
CREATE DOMAIN CONTRASENYA_DMN           AS VARCHAR(128);
-- Bank account in the old national format (4-4-2-10 with separators).
CREATE DOMAIN CUENTA_BANCO_DMN          AS VARCHAR(23);
CREATE DOMAIN DESCRIPCION_DMN           AS VARCHAR(100);
CREATE DOMAIN DESCRIPCION_DOCUMENTO_DMN AS VARCHAR(15);
-- Long texts (file paths, the repair list's SQL). At least 128 characters
-- (the default text of PARAMETROS.SQL_LISTADO) and at most 2000 (the
-- upgrade retypes that column to VARCHAR(2000) and types never shrink).
CREATE DOMAIN DESCRIPCION_LARGA_DMN     AS VARCHAR(500);
CREATE DOMAIN DISTRITO_DMN              AS VARCHAR(5);
CREATE DOMAIN EMAIL_DMN                 AS VARCHAR(100);
CREATE DOMAIN FAMILIA_DMN               AS VARCHAR(20);
CREATE DOMAIN FORMA_PAGO_DMN            AS VARCHAR(15);
CREATE DOMAIN ID_DMN                    AS INTEGER NOT NULL;
CREATE DOMAIN IMAGEN_DMN                AS BLOB SUB_TYPE BINARY SEGMENT SIZE 4096;
CREATE DOMAIN LOGICO_DMN                AS BOOLEAN;
-- Money: four decimals, read as exact decimals. The default lets the
-- upgrade add NOT NULL money columns to tables that already hold rows.
CREATE DOMAIN MONEDA_DMN                AS NUMERIC(18,4) DEFAULT 0;
CREATE DOMAIN NIF_DMN                   AS VARCHAR(12);
CREATE DOMAIN NOMBRE_CORTO_DMN          AS VARCHAR(20);
CREATE DOMAIN NOMBRE_DMN                AS VARCHAR(50);
CREATE DOMAIN NOMBRE_DOCUMENTO_DMN      AS VARCHAR(30);
CREATE DOMAIN NOTAS_DMN                 AS BLOB SUB_TYPE TEXT SEGMENT SIZE 4096;
CREATE DOMAIN NUMERO_POLIZA_DMN         AS VARCHAR(20);
CREATE DOMAIN OPERARIO_DMN              AS VARCHAR(30);
CREATE DOMAIN PORCENTAJE_DMN            AS NUMERIC(9,2);
CREATE DOMAIN PROVINCIA_DMN             AS VARCHAR(20);
CREATE DOMAIN SERIE_DOCUMENTO_DMN       AS VARCHAR(2);
CREATE DOMAIN SUBCUENTA_DMN             AS VARCHAR(12);
CREATE DOMAIN TELEFONO_DMN              AS VARCHAR(15);
CREATE DOMAIN USUARIO_DMN               AS VARCHAR(18);

CREATE ROLE DIRECTOR;
CREATE ROLE TECNICO;
CREATE ROLE ADMINISTRATIVO;

CREATE EXCEPTION MODELO_INEXISTENTE 'La Marca, Tipo y Modelo introducidos no existen.';

-- Tables of the program (TB_*). Runs on an empty database.
-- utf8mb4 with a case-insensitive collation; InnoDB.
--
-- Conventions: amounts DECIMAL(15,2), quantities DECIMAL(15,4), unit prices
-- DECIMAL(21,10), rates DECIMAL(7,2); flags are one character, "S" or "N".
-- Date-time columns are DATETIME (wall-clock time of the terminal, no time
-- zone shift, no automatic update on change).

SET NAMES utf8mb4;

-- Company and terminal ------------------------------------------------------

CREATE TABLE TB_EMPRESA (
  ID_EMPRESA    INT NOT NULL,
  CRT           INT NOT NULL,
  RAZAO_SOCIAL  VARCHAR(60),
  NOME_FANTASIA VARCHAR(60),
  CNPJ          VARCHAR(14),
  IE            VARCHAR(14),
  IM            VARCHAR(15),
  CNAE          VARCHAR(7),
  FONE          VARCHAR(14),
  ENDERECO      VARCHAR(60),
  COMPLEMENTO   VARCHAR(60),
  BAIRRO        VARCHAR(60),
  NUMERO        VARCHAR(60),
  CIDADE        INT,
  CEP           INT,
  PRIMARY KEY (ID_EMPRESA)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- One row per terminal, keyed by the register number of its config.ini.
-- The six secret columns hold the protected form ("ENC1:" + Base64 of nonce,
-- ciphertext and tag), hence 600 characters; the clear widths (60, 100, 50)
-- limit what can be typed.
CREATE TABLE TB_CONFIGURACAO (
  NUMERO_CAIXA            SMALLINT NOT NULL,
  LOGOMARCA               VARCHAR(300),
  WEBSITE                 VARCHAR(300),
  EMAIL                   VARCHAR(200),
  PORTA                   SMALLINT,
  TIPO_APLICATIVO         VARCHAR(10),
  IMPRESSORA              VARCHAR(100),
  IMPRESSORA_FORMATO      SMALLINT,
  CERTIFICADO_NUMERO      VARCHAR(40),
  CERTIFICADO_SENHA       VARCHAR(600),
  WS_TIPO_AMBIENTE        CHAR(1),
  WS_UF_DESTINO           VARCHAR(2),
  WS_PROXY_HOST           VARCHAR(200),
  WS_PROXY_PORTA          SMALLINT,
  WS_PROXY_USUARIO        VARCHAR(100),
  WS_PROXY_SENHA          VARCHAR(600),
  WS_TIMEOUT              INT,
  WS_TENTATIVAS           INT,
  WS_INTERVALO_TENTATIVAS INT,
  WS_TEMPO_CONS_RET       INT,
  WS_AJUSTA_CONS_RET      CHAR(1),
  SMTP_SERVIDOR           VARCHAR(300),
  SMTP_PORTA              SMALLINT,
  SMTP_USUARIO            VARCHAR(100),
  SMTP_SENHA              VARCHAR(600),
  SMTP_SSL                CHAR(1),
  SMTP_TLS                CHAR(1),
  SMPT_ASSUNTO            VARCHAR(200),
  SMTP_MENSAGEM           LONGTEXT,
  NFCE_ULTIMO_NUMERO      INT,
  NFCE_TOKEN_ID           VARCHAR(50),
  NFCE_TOKEN_NUMERO       VARCHAR(600),
  IMP_MODELO              VARCHAR(30),
  IMP_PORTA               VARCHAR(250),
  IMP_VELOCIDADE          INT,
  IMP_UMA_LINHA           CHAR(1),
  IMP_IGNORA_FORMATACAO   CHAR(1),
  IMP_PAGINA_CODIGO       VARCHAR(30),
  SAT_MODELO              VARCHAR(20),
  SAT_GRAVAR_LOG          VARCHAR(1),
  SAT_VERSAO_XML          VARCHAR(10),
  SAT_COD_ATIVACAO        VARCHAR(600),
  SAT_SH_CNPJ             VARCHAR(14),
  SAT_SH_ASSINATURA       VARCHAR(344),
  TEF_TIPO                VARCHAR(30),
  SITEF_IP                VARCHAR(50),
  SITEF_LOJA              CHAR(8),
  SITEF_TERMINAL          CHAR(8),
  SITEF_PORTAPINPAD       INT,
  SITEF_PARAMETROS        VARCHAR(300),
  SITEF_MSGPINPAD         VARCHAR(33),
  MFE_CHAVE_ACESSO        VARCHAR(600),
  PRIMARY KEY (NUMERO_CAIXA)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Code tables ---------------------------------------------------------------

CREATE TABLE TB_UF (
  ID_UF     CHAR(2) NOT NULL,
  DESCRICAO VARCHAR(50),
  COD_IBGE  INT,
  PRIMARY KEY (ID_UF)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE TB_CIDADE (
  COD_IBGE  INT NOT NULL,
  DESCRICAO VARCHAR(100),
  ID_UF     CHAR(2) NOT NULL,
  PRIMARY KEY (COD_IBGE),
  KEY IX_CIDADE_UF (ID_UF, DESCRICAO),
  KEY IX_CIDADE_DESCRICAO (DESCRICAO)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE TB_CRT (
  ID_CRT    INT NOT NULL,
  DESCRICAO VARCHAR(100),
  PRIMARY KEY (ID_CRT)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE TB_CFOP (
  CFOP      INT NOT NULL,
  DESCRICAO VARCHAR(500),
  PRIMARY KEY (CFOP)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE TB_ORIGEM (
  ID_ORIGEM INT NOT NULL,
  DESCRICAO VARCHAR(500),
  PRIMARY KEY (ID_ORIGEM)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- SIMPLES_NACIONAL "S" marks the CSOSN codes, "N" the CST codes.
CREATE TABLE TB_CST (
  ID_CST           VARCHAR(3) NOT NULL,
  DESCRICAO        VARCHAR(500),
  SIMPLES_NACIONAL VARCHAR(1),
  PRIMARY KEY (ID_CST)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE TB_CSTPIS (
  ID_CSTPIS VARCHAR(2) NOT NULL,
  DESCRICAO VARCHAR(500),
  PRIMARY KEY (ID_CSTPIS)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE TB_CSTCOFINS (
  ID_CSTCOFINS VARCHAR(2) NOT NULL,
  DESCRICAO    VARCHAR(500),
  PRIMARY KEY (ID_CSTCOFINS)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE TB_UNIDADE (
  ID_UNIDADE VARCHAR(6) NOT NULL,
  UNIDADE    VARCHAR(15),
  PRIMARY KEY (ID_UNIDADE)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE TB_CEST (
  CEST      VARCHAR(7) NOT NULL,
  NCM       VARCHAR(10) NOT NULL,
  DESCRICAO VARCHAR(600),
  PRIMARY KEY (CEST, NCM),
  KEY IX_CEST_NCM (NCM)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE TB_CARTAO_BANDEIRA (
  ID        INT NOT NULL,
  DESCRICAO VARCHAR(10),
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Approximate tax rates. EXTIPI is part of the key and never NULL: the
-- look-up binds an empty text for "no exception".
CREATE TABLE TB_IBPT (
  ID_CODIGO      VARCHAR(15) NOT NULL,
  EXTIPI         VARCHAR(3) NOT NULL DEFAULT '',
  TIPO           INT NOT NULL,
  ALIQ_NACIONAL  DECIMAL(7,2),
  ALIQ_IMPORTADO DECIMAL(7,2),
  ALIQ_ESTADUAL  DECIMAL(7,2),
  ALIQ_MUNICIPAL DECIMAL(7,2),
  CEST           VARCHAR(7),
  PRIMARY KEY (ID_CODIGO, EXTIPI, TIPO)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Registers of the program's own ----------------------------------------------

-- UND is as wide as TB_UNIDADE.ID_UNIDADE, so every unit code fits.
CREATE TABLE TB_PRODUTO (
  ID_PRODUTO        INT NOT NULL,
  ATIVO             VARCHAR(1),
  PERMITE_FRACIONAR VARCHAR(1),
  GTIN              VARCHAR(14),
  DESCRICAO         VARCHAR(120) NOT NULL,
  UND               VARCHAR(6) NOT NULL,
  VL_UNITARIO       DECIMAL(21,10) NOT NULL,
  NCM               VARCHAR(8) NOT NULL,
  CEST              VARCHAR(7),
  EXTIPI            VARCHAR(3),
  CFOP              INT NOT NULL,
  ORIGEM            INT NOT NULL,
  CST               VARCHAR(3) NOT NULL,
  SN_ALIQCREDITO    DECIMAL(7,2),
  ICMS_ALIQUOTA     DECIMAL(7,2),
  ID_CSTPIS         CHAR(2),
  PIS_ALIQUOTA      DECIMAL(7,2),
  ID_CSTCOFINS      CHAR(2),
  COFINS_ALIQUOTA   DECIMAL(7,2),
  PRIMARY KEY (ID_PRODUTO)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE TB_PESSOA (
  ID_PESSOA   INT NOT NULL,
  NOME        VARCHAR(60) NOT NULL,
  ATIVO       VARCHAR(1),
  TIPO_PESSOA CHAR(1),
  CNPJ_CPF    VARCHAR(14) NOT NULL,
  FONE        VARCHAR(14),
  ENDERECO    VARCHAR(60),
  NUMERO      VARCHAR(60),
  COMPLEMENTO VARCHAR(60),
  BAIRRO      VARCHAR(60),
  CIDADE      INT,
  CEP         VARCHAR(8),
  EMAIL       VARCHAR(60),
  PRIMARY KEY (ID_PESSOA)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Payments -------------------------------------------------------------------

CREATE TABLE TB_FORMA_PAGAMENTO (
  ID        INT NOT NULL,
  ATIVO     CHAR(1),
  TIPO      INT,
  TEF       CHAR(1),
  POS       CHAR(1),
  DESCRICAO VARCHAR(50),
  ID_NFE    INT,
  ID_SAT    INT,
  FPG_BRIVO VARCHAR(10),
  PRIMARY KEY (ID),
  KEY IX_FORMA_PAGAMENTO_SAT (ID_SAT)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE TB_POS (
  ID_POS       INT NOT NULL,
  ID_EMPRESA   INT NOT NULL,
  DESCRICAO    VARCHAR(50) NOT NULL,
  NUMERO_SERIE VARCHAR(50) NOT NULL,
  PRIMARY KEY (ID_POS)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE TB_ADQUIRENTE (
  ID_ADQUIRENTE    INT NOT NULL,
  ID_POS           INT NOT NULL,
  DESCRICAO        VARCHAR(50),
  CNPJ             VARCHAR(14),
  MERCHANTID       VARCHAR(50),
  CHAVE_REQUISICAO VARCHAR(50),
  PRIMARY KEY (ID_ADQUIRENTE),
  KEY IX_ADQUIRENTE_POS (ID_POS)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- One row per card payment announced to the MF-e payment validator. The
-- surrogate key is read by no statement; a unique key on the validator's ids
-- could refuse a row the validator already holds.
CREATE TABLE TB_MFE_PAGAMENTO (
  ID_MFE_PAGAMENTO      INT NOT NULL AUTO_INCREMENT,
  IDPAGAMENTO           INT,
  ID_ADQUIRENTE         INT,
  MENSAGEM              TEXT,
  STATUSPAGAMENTO       VARCHAR(100),
  MFE_ID                INT,
  MFE_CODIGO            VARCHAR(100),
  MFE_VALOR             VARCHAR(100),
  CFE_SERIE             INT,
  CFE_NUMERO            INT,
  CODIGOAUTORIZACAO     VARCHAR(100),
  NSU                   VARCHAR(100),
  BIN                   VARCHAR(100),
  DONOCARTAO            VARCHAR(100),
  DATAEXPIRACAO         VARCHAR(100),
  INSTITUICAOFINANCEIRA VARCHAR(100),
  PARCELAS              INT,
  ULTIMOSQUATRODIGITOS  INT,
  CODIGOPAGAMENTO       VARCHAR(100),
  VALORPAGAMENTO        DECIMAL(15,2),
  IDFILA                INT,
  TIPO                  VARCHAR(100),
  ID_RESPOSTA_FISCAL    VARCHAR(50) NULL,
  PRIMARY KEY (ID_MFE_PAGAMENTO),
  KEY IX_MFE_PAGAMENTO_ID (IDPAGAMENTO),
  KEY IX_MFE_PAGAMENTO_CFE (CFE_SERIE, CFE_NUMERO)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Cash register --------------------------------------------------------------

CREATE TABLE TB_CAIXA (
  ID_CAIXA INT NOT NULL,
  NOME     VARCHAR(60),
  PRIMARY KEY (ID_CAIXA)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE TB_OPERADOR (
  ID_OPERADOR INT NOT NULL,
  NOME        VARCHAR(60),
  PRIMARY KEY (ID_OPERADOR)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE TB_TURNO (
  ID_TURNO INT NOT NULL,
  NOME     VARCHAR(60),
  PRIMARY KEY (ID_TURNO)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- An opening is looked up by register, operator, shift and date, and a closed
-- one is never opened again: those four are unique.
CREATE TABLE TB_CAIXA_MOVIMENTO (
  ID_CAIXA_MOVIMENTO INT NOT NULL,
  ID_OPERADOR        INT,
  ID_CAIXA           INT,
  ID_TURNO           INT,
  DATA_ABERTURA      DATE,
  DATA_FECHAMENTO    DATE,
  SITUACAO           VARCHAR(1),
  PRIMARY KEY (ID_CAIXA_MOVIMENTO),
  UNIQUE KEY UQ_CAIXA_MOVIMENTO (ID_CAIXA, ID_OPERADOR, ID_TURNO, DATA_ABERTURA),
  KEY IX_CAIXA_MOVIMENTO_DATA (ID_CAIXA, DATA_ABERTURA)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- TIPO_EMISSAO "+" supply (also the opening float), "-" withdrawal.
CREATE TABLE TB_SUPRIMENTO_SANGRIA (
  ID_SS              INT NOT NULL,
  ID_CAIXA_MOVIMENTO INT,
  TIPO_EMISSAO       VARCHAR(1),
  VL_EMISSAO         DECIMAL(15,2),
  ANOTACAO           TEXT,
  PRIMARY KEY (ID_SS),
  KEY IX_SUPRIMENTO_SANGRIA_MOV (ID_CAIXA_MOVIMENTO)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Sales and fiscal documents -------------------------------------------------

-- SITUACAO: "A" open sale, "E" issued, "O" issued offline and not yet sent,
-- "C" cancelled.
CREATE TABLE TB_NFE (
  SERIE                 INT NOT NULL,
  NUMERO                INT NOT NULL,
  ID_EMPRESA            INT,
  SITUACAO              VARCHAR(1),
  CHAVE_ACESSO          VARCHAR(44),
  DT_EMISSAO            DATE,
  DTHR_SAIDA            DATETIME,
  TIPO_NFE              INT,
  TIPO_EMISSAO          INT,
  ID_PESSOA             INT,
  DEST_NOME             VARCHAR(60),
  DEST_CNPJ_CPF         VARCHAR(14),
  DEST_FONE             VARCHAR(14),
  DEST_ENDERECO         VARCHAR(60),
  DEST_COMPLEMENTO      VARCHAR(60),
  DEST_BAIRRO           VARCHAR(60),
  DEST_NUMERO           VARCHAR(10),
  DEST_CIDADE           INT,
  DEST_CIDADE_DESCRICAO VARCHAR(100),
  DEST_UF               VARCHAR(2),
  DEST_CEP              VARCHAR(8),
  VL_BASE_ICMS          DECIMAL(15,2),
  VL_ICMS               DECIMAL(15,2),
  VL_DESCONTO           DECIMAL(15,2),
  VL_PRODUTOS           DECIMAL(15,2),
  VL_OUTRAS             DECIMAL(15,2),
  VL_TOTAL_NF           DECIMAL(15,2),
  VL_PIS                DECIMAL(15,2),
  VL_COFINS             DECIMAL(15,2),
  VL_TROCO              DECIMAL(15,2),
  CSTAT                 INT,
  XMOTIVO               VARCHAR(255),
  DHRECBTO              DATETIME,
  NPROT                 VARCHAR(50),
  PROTOCOLO             INT,
  OBSERVACAO            LONGTEXT,
  XML                   LONGTEXT,
  XML_CANCELAMENTO      LONGTEXT,
  SAT_NUMERO_CFE        INT,
  SAT_NUMERO_SERIE      INT,
  ID_CAIXA_MOVIMENTO    INT,
  CodigoBrivo           VARCHAR(10),
  XRef                  VARCHAR(8),
  VendedorBrivo         VARCHAR(3),
  PRIMARY KEY (SERIE, NUMERO),
  KEY IX_NFE_SITUACAO (SERIE, SITUACAO),
  KEY IX_NFE_EMISSAO (DT_EMISSAO),
  KEY IX_NFE_CAIXA_MOVIMENTO (ID_CAIXA_MOVIMENTO, SITUACAO)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Items, payments and order links go with their sale: deleting the sale
-- deletes them, so a later sale with the same number starts clean.
CREATE TABLE TB_NFE_ITEM (
  SERIE              INT NOT NULL,
  NUMERO             INT NOT NULL,
  ITEM               INT NOT NULL,
  ID_PRODUTO         INT NOT NULL,
  CodigoBrivo        VARCHAR(20),
  GTIN               VARCHAR(14),
  DESCRICAO          VARCHAR(120),
  CFOP               INT,
  UND                VARCHAR(6),
  QUANTIDADE         DECIMAL(15,4),
  VL_UNITARIO        DECIMAL(21,10),
  VL_DESCONTO        DECIMAL(15,2),
  VL_DESCONTO_RATEIO DECIMAL(15,2),
  VL_OUTROS          DECIMAL(15,2),
  VL_OUTROS_RATEIO   DECIMAL(15,2),
  VL_PRODUTO         DECIMAL(15,2),
  VL_TOTAL           DECIMAL(15,2),
  ORIGEM             INT,
  CST                VARCHAR(3),
  NCM                VARCHAR(8),
  EXTIPI             VARCHAR(3),
  SN_VBASE           DECIMAL(15,2),
  SN_ALIQCREDITO     DECIMAL(7,2),
  SN_VCREDITO        DECIMAL(15,2),
  ICMS_VBASE         DECIMAL(15,2),
  ICMS_ALIQUOTA      DECIMAL(7,2),
  ICMS_VIMPOSTO      DECIMAL(15,2),
  PIS_CST            VARCHAR(2),
  PIS_VBASE          DECIMAL(15,2),
  PIS_ALIQUOTA       DECIMAL(7,2),
  PIS_VIMPOSTO       DECIMAL(15,2),
  COFINS_CST         VARCHAR(2),
  COFINS_VBASE       DECIMAL(15,2),
  COFINS_ALIQUOTA    DECIMAL(7,2),
  COFINS_VIMPOSTO    DECIMAL(15,2),
  IN_ALIQ_FEDERAL    DECIMAL(7,2),
  IN_VL_FEDERAL      DECIMAL(15,2),
  IN_ALIQ_ESTADUAL   DECIMAL(7,2),
  IN_VL_ESTADUAL     DECIMAL(15,2),
  IN_ALIQ_MUNICIPAL  DECIMAL(7,2),
  IN_VL_MUNICIPAL    DECIMAL(15,2),
  INF_ADICIONAL      VARCHAR(500),
  CEST               VARCHAR(7),
  PedOsXREF          VARCHAR(8),
  PedOSItem          INT,
  PRIMARY KEY (SERIE, NUMERO, ITEM),
  CONSTRAINT FK_NFE_ITEM_NFE FOREIGN KEY (SERIE, NUMERO)
    REFERENCES TB_NFE (SERIE, NUMERO) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- At most one row per payment method of a sale.
CREATE TABLE TB_NFE_PAGAMENTO (
  SERIE           INT NOT NULL,
  NUMERO          INT NOT NULL,
  FORMA_PAGAMENTO INT NOT NULL,
  VALOR           DECIMAL(15,2) NOT NULL,
  PRIMARY KEY (SERIE, NUMERO, FORMA_PAGAMENTO),
  CONSTRAINT FK_NFE_PAGAMENTO_NFE FOREIGN KEY (SERIE, NUMERO)
    REFERENCES TB_NFE (SERIE, NUMERO) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Back-office orders ("P") and service orders ("O") billed by a sale.
CREATE TABLE TB_NFE_RELAC (
  SERIE     INT NOT NULL,
  NUMERO    INT NOT NULL,
  TIPOFATUR VARCHAR(1) NOT NULL,
  XREF      VARCHAR(8) NOT NULL,
  PRIMARY KEY (SERIE, NUMERO, TIPOFATUR, XREF),
  CONSTRAINT FK_NFE_RELAC_NFE FOREIGN KEY (SERIE, NUMERO)
    REFERENCES TB_NFE (SERIE, NUMERO) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Events of a document: TIPO "CANC" cancellation, "CCE" correction letter.
-- No unique key on the event's own data: an event the authority has already
-- registered must always be recorded.
CREATE TABLE TB_NFE_EVENTO (
  ID_NFE_EVENTO INT NOT NULL AUTO_INCREMENT,
  SERIE         INT,
  NUMERO        INT,
  DTHR_EVENTO   DATETIME,
  TIPO          VARCHAR(100),
  DESCRICAO     VARCHAR(100),
  SEQUENCIA     INT,
  PROTOCOLO     VARCHAR(50),
  DTHRRECBTO    DATETIME,
  CSTAT         INT,
  XMOTIVO       VARCHAR(255),
  OBSERVACAO    TEXT,
  XML           LONGTEXT,
  PRIMARY KEY (ID_NFE_EVENTO),
  KEY IX_NFE_EVENTO_DOC (SERIE, NUMERO, TIPO, SEQUENCIA)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Voided number ranges. The registration time alone (one-second resolution)
-- would refuse a second voiding in the same second after the authority had
-- accepted it, so the range is part of the key.
CREATE TABLE TB_NFE_INUTILIZACAO (
  DTHR_CADASTRO DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  ANO           INT,
  NUM_INICIAL   INT NOT NULL,
  NUM_FINAL     INT NOT NULL,
  SERIE         INT NOT NULL,
  PROTOCOLO     VARCHAR(50),
  DTHRRECBTO    DATETIME,
  JUSTIFICATIVA LONGTEXT,
  XML           LONGTEXT,
  PRIMARY KEY (DTHR_CADASTRO, SERIE, NUM_INICIAL, NUM_FINAL)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Stand-in for the back-office tables the program reads and writes. They
-- belong to the back-office system: this file creates them for the tests and
-- the demo only, with the columns the program uses. Character set latin1
-- (Windows-1252 in MariaDB), as the back-office's own tables; InnoDB.
--
-- Columns the program spells with different capitals (Subtotal/SubTotal,
-- vendedor/Vendedor, ...) are one column each: MariaDB matches column names
-- without regard to case.
--
-- Types: amounts DECIMAL(15,2); quantities, weights and balances
-- DECIMAL(15,4); costs and prices DECIMAL(20,6); rates and commissions
-- DECIMAL(15,4); flags ("Sim"/"Não", "True"/"False") VARCHAR(5); branch and
-- location VARCHAR(2); product codes VARCHAR(20); movement dates DATE.

SET NAMES utf8mb4;

-- Parameters -------------------------------------------------------------------

CREATE TABLE parametros (
  ID              INT NOT NULL,
  TipoFaturamento VARCHAR(5),
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE parametros_cfe (
  ID                INT NOT NULL,
  Filial            VARCHAR(2),
  ID_TipoLancamento VARCHAR(10),
  ConsumidorFinal   VARCHAR(10),
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE parametros_dfe (
  ID             INT NOT NULL,
  VendedorPadrao VARCHAR(3),
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE tipooperacao (
  codigo       VARCHAR(3) NOT NULL,
  Local        VARCHAR(2),
  CCustoPadrao VARCHAR(10),
  ContaPadrao  VARCHAR(10),
  PRIMARY KEY (codigo)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE ccustos (
  ID     VARCHAR(10) NOT NULL,
  ccusto VARCHAR(10),
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

-- Products and taxes ---------------------------------------------------------

CREATE TABLE produto (
  Codigo                   VARCHAR(20) NOT NULL,
  CodigoPalm               INT NOT NULL,
  Referencia               VARCHAR(30),
  Ativo                    VARCHAR(5),
  descricao                VARCHAR(120),
  codigobarras             VARCHAR(14),
  NCM                      VARCHAR(10),
  unidade                  VARCHAR(6),
  precoVenda               DECIMAL(20,6),
  icmss                    DECIMAL(15,4),
  icmse                    DECIMAL(15,4),
  classfiscal              VARCHAR(10),
  DefinicaoBC              VARCHAR(10),
  DefinicaoPisCofins       VARCHAR(10),
  CSTIPIDefault            VARCHAR(3),
  pesoL                    DECIMAL(15,4),
  pesoB                    DECIMAL(15,4),
  Comissao                 DECIMAL(15,4),
  desconto                 DECIMAL(15,4),
  TipoItem                 VARCHAR(1),
  ExibirMaterialTelaVendas VARCHAR(5),
  ControlaEstoque          VARCHAR(5),
  precocompra              DECIMAL(20,6),
  precocompraanterior      DECIMAL(20,6),
  precocusto               DECIMAL(20,6),
  precocustoanterior       DECIMAL(20,6),
  data_atualizacao_custo   DATE,
  dataultimacompra         DATE,
  PRIMARY KEY (Codigo),
  UNIQUE KEY UQ_PRODUTO_CODIGOPALM (CodigoPalm)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE classfiscal (
  codigo VARCHAR(10) NOT NULL,
  CEST   VARCHAR(7),
  EXTipi VARCHAR(3),
  PRIMARY KEY (codigo)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE basepiscofins_itens (
  ID              INT NOT NULL AUTO_INCREMENT,
  ID_Pai          VARCHAR(10),
  TipoLanc        VARCHAR(10),
  TipoPessoa      VARCHAR(1),
  CSTPIS          VARCHAR(2),
  PIS             DECIMAL(15,4),
  CSTCOFINS       VARCHAR(2),
  COFINS          DECIMAL(15,4),
  NaturezaReceita VARCHAR(3),
  PRIMARY KEY (ID),
  KEY IX_BASEPISCOFINS (ID_Pai, TipoLanc, TipoPessoa)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE basereduzitem (
  ID           INT NOT NULL AUTO_INCREMENT,
  TipoLanc     VARCHAR(10),
  base         VARCHAR(10),
  UF           VARCHAR(2),
  TipoCP       VARCHAR(1),
  CodTrib      VARCHAR(10),
  CFOP_DEFAULT INT,
  ALIQ_ICMS    DECIMAL(15,4),
  BaseReduzida DECIMAL(15,4),
  PRIMARY KEY (ID),
  KEY IX_BASEREDUZITEM (TipoLanc, base, UF, TipoCP)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE codigotributario (
  codigo                  VARCHAR(10) NOT NULL,
  cod_situacao_tributaria VARCHAR(3),
  CSOSN                   VARCHAR(3),
  PRIMARY KEY (codigo)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

-- Customers and sellers ------------------------------------------------------

-- municipio is text, as the back-office keeps it: it may be empty.
CREATE TABLE cp (
  Codigo          VARCHAR(10) NOT NULL,
  CodigoPalm      INT NOT NULL,
  cnpj            VARCHAR(18),
  NOME            VARCHAR(60),
  Apelido         VARCHAR(60),
  Ativo           VARCHAR(5),
  TipoPessoa      VARCHAR(1),
  fone1           VARCHAR(20),
  tipologr        VARCHAR(20),
  logradouro      VARCHAR(60),
  logrnumero      VARCHAR(10),
  logrcomplemento VARCHAR(60),
  bairro          VARCHAR(60),
  cidade          VARCHAR(60),
  UF              VARCHAR(2),
  CEP             VARCHAR(9),
  EMAIL           VARCHAR(60),
  municipio       VARCHAR(7),
  PRIMARY KEY (Codigo),
  UNIQUE KEY UQ_CP_CODIGOPALM (CodigoPalm)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE vendedor (
  codigo   VARCHAR(3) NOT NULL,
  nome     VARCHAR(60),
  Comissao DECIMAL(15,4),
  ativo    VARCHAR(5),
  PRIMARY KEY (codigo),
  KEY IX_VENDEDOR_NOME (ativo, nome)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

-- Movements: orders, service orders, sales -----------------------------------

CREATE TABLE movim (
  xref                VARCHAR(8) NOT NULL,
  filial              VARCHAR(2),
  local               VARCHAR(2),
  tipomov             VARCHAR(3),
  tipo                VARCHAR(1),
  cp                  VARCHAR(10),
  cfop                VARCHAR(5),
  especie             VARCHAR(5),
  serie               VARCHAR(3),
  nfiscal             VARCHAR(10),
  emissao             DATE,
  entradasaida        DATE,
  utilizaSerieSaida   VARCHAR(5),
  Subtotal            DECIMAL(15,2),
  subtotalBruto       DECIMAL(15,2),
  TotalServico        DECIMAL(15,2),
  desconto            DECIMAL(15,2),
  total               DECIMAL(15,2),
  condicaopagto       VARCHAR(3),
  formapagto          VARCHAR(3),
  historico           VARCHAR(3),
  historicodescricao  VARCHAR(200),
  vendedor            VARCHAR(3),
  comissao            DECIMAL(15,4),
  tabela              VARCHAR(10),
  DataLancamento      DATE,
  DataAlteracao       DATE,
  hora                VARCHAR(8),
  `user`              VARCHAR(10),
  sistema             VARCHAR(1),
  status              VARCHAR(1),
  xref_import         VARCHAR(10),
  xrefPedidoFatur     VARCHAR(10),
  pedfaturado         VARCHAR(5),
  ped_Aprovado        VARCHAR(5),
  portador            VARCHAR(3),
  movimento_import    VARCHAR(10),
  CpPagador           VARCHAR(10),
  SituacaoDefault     VARCHAR(3),
  TipoParcelaDefault  VARCHAR(3),
  CCustoDefault       VARCHAR(10),
  ContaDefault        VARCHAR(10),
  GeraComissao        VARCHAR(5),
  atualiza_Financeiro VARCHAR(5),
  QtdeParcelas        INT,
  BaseISS             DECIMAL(15,2),
  ValorISS            DECIMAL(15,2),
  ID_Tipolancamento   VARCHAR(10),
  ID_Situacao         INT,
  Obs_new             TEXT,
  Finalizado          VARCHAR(5),
  Movimenta_Estoque   VARCHAR(5),
  OFStatus            VARCHAR(30),
  PesoLt              DECIMAL(15,4),
  PesoBT              DECIMAL(15,4),
  QtdeTotal           DECIMAL(15,4),
  QtdePecasTotal      DECIMAL(15,4),
  PIS                 DECIMAL(15,2),
  COFINS              DECIMAL(15,2),
  BaseICMS            DECIMAL(15,2),
  ValorICMS           DECIMAL(15,2),
  PRIMARY KEY (xref),
  KEY IX_MOVIM_TIPOMOV (tipomov, ID_Situacao, emissao)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE movimmater (
  xref                     VARCHAR(8) NOT NULL,
  item                     INT NOT NULL,
  filial                   VARCHAR(2),
  local                    VARCHAR(2),
  codigo                   VARCHAR(20) NOT NULL,
  codigobarras             VARCHAR(14),
  tipo                     VARCHAR(1),
  qtde                     DECIMAL(15,4),
  unitario                 DECIMAL(20,6),
  unitarioliquido          DECIMAL(20,6),
  total                    DECIMAL(15,2),
  totalbruto               DECIMAL(15,2),
  codigotributario         VARCHAR(10),
  Basereduzuf              DECIMAL(15,4),
  comissao                 DECIMAL(15,4),
  pesol                    DECIMAL(15,4),
  pesolt                   DECIMAL(15,4),
  pesob                    DECIMAL(15,4),
  pesobt                   DECIMAL(15,4),
  ccusto                   VARCHAR(10),
  data                     DATE,
  unidadeteste             VARCHAR(6),
  sistema                  VARCHAR(1),
  PrVendaDefault           DECIMAL(20,6),
  CFOP_Mater               VARCHAR(5),
  DesctoMaxDefault         DECIMAL(15,4),
  PrecoCusto               DECIMAL(20,6),
  CustoMedio               DECIMAL(20,6),
  CustoMedioAnterior       DECIMAL(20,6),
  Custoa                   DECIMAL(20,6),
  Custo                    DECIMAL(20,6),
  Saldoa                   DECIMAL(15,4),
  Saldo                    DECIMAL(15,4),
  CSTICMS                  VARCHAR(3),
  CSOSN                    VARCHAR(3),
  CST                      VARCHAR(3),
  CSTIPI                   VARCHAR(3),
  CSTPIS                   VARCHAR(2),
  CSTCOFINS                VARCHAR(2),
  XRefPedido               VARCHAR(8),
  Movimenta_Estoque        VARCHAR(5),
  ControlaEstoque          VARCHAR(5),
  DescontoItem             DECIMAL(15,2),
  BasePis                  DECIMAL(15,2),
  BaseCofins               DECIMAL(15,2),
  AliqPis                  DECIMAL(15,4),
  AliqCofins               DECIMAL(15,4),
  ValorPis                 DECIMAL(15,2),
  ValorCofins              DECIMAL(15,2),
  BaseICMS                 DECIMAL(15,2),
  ValorICMS                DECIMAL(15,2),
  NaturezaReceitaPisCofins VARCHAR(3),
  RequerNatureza           VARCHAR(5),
  ItemSaida                VARCHAR(1),
  status                   VARCHAR(1),
  ped_Aprovado             VARCHAR(5),
  TipoExpedicao            VARCHAR(1),
  PRIMARY KEY (xref, codigo, item),
  KEY IX_MOVIMMATER_MATERIAL (codigo, filial, local, data)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE movimos (
  OS_ID               INT NOT NULL,
  OS_Filial           VARCHAR(2),
  Os_local            VARCHAR(2),
  OS_TotalPecas       DECIMAL(15,2),
  OS_TotalServ        DECIMAL(15,2),
  OS_Desconto         DECIMAL(15,2),
  os_total            DECIMAL(15,2),
  os_emissao          DATE,
  os_cliente          VARCHAR(10),
  os_Vendedor         VARCHAR(3),
  OS_DataAlteracao    DATE,
  OS_HoraAlteracao    VARCHAR(8),
  OS_Situacao         VARCHAR(1),
  OS_Orcamento        VARCHAR(5),
  OS_Finalizada       VARCHAR(5),
  os_xref             VARCHAR(8) NULL,
  OS_FaturadoMaterial VARCHAR(5),
  OS_FaturadoServico  VARCHAR(5),
  PRIMARY KEY (OS_ID)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE movimositens (
  OSI_ID         INT NOT NULL,
  OSI_Iten       INT NOT NULL,
  OSI_Codigo     VARCHAR(20),
  OSI_Qtde       DECIMAL(15,4),
  OSI_DesctoItem DECIMAL(15,2),
  osi_unitario   DECIMAL(20,6),
  osi_descto     DECIMAL(15,4),
  OSI_TipoMater  VARCHAR(1),
  OSI_Local      VARCHAR(2),
  PRIMARY KEY (OSI_ID, OSI_Iten)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE movimpedido (
  xref       VARCHAR(8) NOT NULL,
  xrefpedido VARCHAR(8) NOT NULL,
  PRIMARY KEY (xref, xrefpedido),
  KEY IX_MOVIMPEDIDO_PEDIDO (xrefpedido)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE movimpedidoOS (
  xref       VARCHAR(8) NOT NULL,
  xrefpedido VARCHAR(8) NOT NULL,
  PRIMARY KEY (xref, xrefpedido),
  KEY IX_MOVIMPEDIDOOS_PEDIDO (xrefpedido)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE movimdupls (
  xref         VARCHAR(8) NOT NULL,
  filial       VARCHAR(2),
  tipodupl     VARCHAR(1) NOT NULL,
  duplicata    VARCHAR(20) NOT NULL,
  parcela      INT NOT NULL,
  portador     VARCHAR(3),
  especial     VARCHAR(3),
  situacaocob  VARCHAR(3),
  fpg          VARCHAR(10),
  valor        DECIMAL(15,2),
  dias         INT,
  vencimento   DATE,
  vencoriginal DATE,
  ParcelaDHUA  DATETIME,
  ValorPago    DECIMAL(15,2),
  bol_gerada   VARCHAR(5),
  PRIMARY KEY (xref, tipodupl, duplicata, parcela)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE movimduplsfpag (
  ID         INT NOT NULL AUTO_INCREMENT,
  xref       VARCHAR(8) NOT NULL,
  filial     VARCHAR(2),
  tipodupl   VARCHAR(1),
  duplicata  VARCHAR(20),
  parcela    INT,
  fpagto     VARCHAR(10),
  valor      DECIMAL(15,2),
  CHValor    DECIMAL(15,2),
  Vencimento DATE,
  CHBompara  DATE,
  CHNumero   VARCHAR(50),
  CHEmitente VARCHAR(100),
  CHBanco    VARCHAR(10),
  CHConta    VARCHAR(20),
  PRIMARY KEY (ID),
  KEY IX_MOVIMDUPLSFPAG_XREF (xref, duplicata, parcela)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE movimccusto (
  ID          INT NOT NULL AUTO_INCREMENT,
  xref        VARCHAR(8) NOT NULL,
  tipo        VARCHAR(1),
  CCusto      VARCHAR(10),
  Valor       DECIMAL(15,2),
  Unidade     VARCHAR(5),
  filial      VARCHAR(2),
  competencia VARCHAR(7),
  PRIMARY KEY (ID),
  KEY IX_MOVIMCCUSTO_XREF (xref)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE movimnfe (
  Xref         VARCHAR(8) NOT NULL,
  WS           VARCHAR(1),
  Emitente     VARCHAR(1),
  SituacaoNFe  INT,
  Especie      VARCHAR(5),
  Serie        VARCHAR(3),
  Emissao      DATE,
  Numero       VARCHAR(10),
  TipoEmissao  VARCHAR(1),
  Ambiente     VARCHAR(1),
  Finalidade   VARCHAR(1),
  presencial   VARCHAR(1),
  Chave        VARCHAR(44),
  email        VARCHAR(1),
  NumeroNFSe   VARCHAR(15),
  WsStatus     VARCHAR(5),
  WsStatusDesc VARCHAR(100),
  PRIMARY KEY (Xref)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE movimnfexml (
  Xref       VARCHAR(8) NOT NULL,
  ID         INT NOT NULL,
  WS         VARCHAR(1),
  Serie      VARCHAR(3),
  Numero     VARCHAR(10),
  ProcNFe    LONGTEXT,
  ProcNFeCan LONGTEXT,
  PRIMARY KEY (Xref, ID)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

-- The back-office's control numbers: the export takes its movement number
-- from the generated id_movim.
CREATE TABLE auxmovim (
  id_movim          INT NOT NULL AUTO_INCREMENT,
  tipomov           VARCHAR(3),
  tipo              VARCHAR(1),
  filial            VARCHAR(2),
  especie           VARCHAR(5),
  serie             VARCHAR(3),
  nfiscal           VARCHAR(10),
  UtilizaSerieSaida VARCHAR(5),
  sistema           VARCHAR(1),
  status            VARCHAR(1),
  Controle          VARCHAR(1),
  xref              VARCHAR(8),
  PRIMARY KEY (id_movim)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

-- Stock ------------------------------------------------------------------------

CREATE TABLE saldos (
  Filial                      VARCHAR(2) NOT NULL,
  Local                       VARCHAR(2) NOT NULL,
  Codigo                      VARCHAR(20) NOT NULL,
  Custo_Atual                 DECIMAL(20,6),
  Saldo_Atual                 DECIMAL(15,4),
  Saldo_Reservado             DECIMAL(15,4),
  saldo_previsto              DECIMAL(15,4),
  Saldo_Implantacao           DECIMAL(15,4),
  Custo                       DECIMAL(20,6),
  data_saldoatual             DATE,
  processado                  VARCHAR(5),
  pcusto                      DECIMAL(20,6),
  custoAquisicao_ultimaCompra DECIMAL(20,6),
  data_UltimaAquisicao        DATE,
  PRIMARY KEY (Filial, Local, Codigo)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE acerta_ped_reservado_aux (
  `user`   VARCHAR(10),
  filial   VARCHAR(2),
  local    VARCHAR(2),
  tipo     VARCHAR(1),
  codigo   VARCHAR(20),
  Sistema  VARCHAR(1),
  reserva  DECIMAL(15,4),
  previsao DECIMAL(15,4),
  KEY IX_ACERTA_AUX_USER (`user`)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE acerta_ped_reservado (
  `user`   VARCHAR(10),
  filial   VARCHAR(2),
  local    VARCHAR(2),
  tipo     VARCHAR(1),
  codigo   VARCHAR(20),
  reserva  DECIMAL(15,4),
  previsao DECIMAL(15,4),
  KEY IX_ACERTA_USER (`user`, filial, local, codigo)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

-- One row per material whose realignment failed. The surrogate key is read by
-- no statement of the program.
CREATE TABLE AnaliseThreads (
  ID           INT NOT NULL AUTO_INCREMENT,
  Data         DATETIME,
  Xref         VARCHAR(8),
  `User`       VARCHAR(10),
  SQLText      TEXT,
  MensagemErro TEXT,
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

-- Demo data: one Simples Nacional company in São Paulo, an NFC-e terminal
-- (register 1) and a SAT terminal (register 2) in the homologation
-- environment of the simulated tax authority, the back-office parameters,
-- products, default customer and sellers, and the payment methods.
--
-- scripts/run fills in, after loading this file, what depends on the
-- installation: the printer capture file under the run folder and the demo
-- certificate's password (IMP_PORTA, CERTIFICADO_SENHA).

SET NAMES utf8mb4;

-- Company and terminals ------------------------------------------------------

INSERT INTO TB_EMPRESA (ID_EMPRESA, CRT, RAZAO_SOCIAL, NOME_FANTASIA, CNPJ, IE, IM,
                        CNAE, FONE, ENDERECO, COMPLEMENTO, BAIRRO, NUMERO, CIDADE, CEP) VALUES
  (1, 1, 'EMPÓRIO AÇAÍ & CIA LTDA', 'EMPÓRIO AÇAÍ', '27418596000109', '110120231018', '40512345',
   '4712100', '1133334444', 'RUA DA CONSOLAÇÃO', 'LOJA 2', 'CONSOLAÇÃO', '1500', 3550308, 1302000);

-- The certificate number is the serial of the demo certificate that
-- scripts/run makes; its password is set there.
INSERT INTO TB_CONFIGURACAO (
  NUMERO_CAIXA, WEBSITE, EMAIL, TIPO_APLICATIVO, IMPRESSORA, IMPRESSORA_FORMATO,
  CERTIFICADO_NUMERO, WS_TIPO_AMBIENTE, WS_UF_DESTINO,
  WS_TIMEOUT, WS_TENTATIVAS, WS_INTERVALO_TENTATIVAS, WS_TEMPO_CONS_RET, WS_AJUSTA_CONS_RET,
  SMTP_SSL, SMTP_TLS, SMPT_ASSUNTO,
  NFCE_ULTIMO_NUMERO, NFCE_TOKEN_ID, NFCE_TOKEN_NUMERO,
  IMP_MODELO, IMP_VELOCIDADE, IMP_UMA_LINHA, IMP_IGNORA_FORMATACAO, IMP_PAGINA_CODIGO,
  SAT_MODELO, SAT_GRAVAR_LOG, SAT_VERSAO_XML, SAT_COD_ATIVACAO, SAT_SH_CNPJ, SAT_SH_ASSINATURA,
  TEF_TIPO) VALUES
  (1, 'www.example.com.br', 'contato@example.com.br', 'NFCE', 'ESCPOS (COMUNICAÇÃO DIRETA)', 0,
   '50445644454D4F01', 'H', 'SP',
   20000, 5000, 5000, 5000, 'S',
   'N', 'N', 'Documento fiscal eletrônico',
   0, '000001', 'A1B2C3D4E5F60718293A4B5C6D7E8F901234',
   'ppEscPosEpson', 9600, 'S', 'S', 'pc1252',
   NULL, 'S', '0.07', NULL, NULL, NULL,
   'gpNenhum'),
  (2, 'www.example.com.br', 'contato@example.com.br', 'SAT', 'ESCPOS (COMUNICAÇÃO DIRETA)', 0,
   NULL, 'H', 'SP',
   20000, 5000, 5000, 5000, 'S',
   'N', 'N', 'Documento fiscal eletrônico',
   0, NULL, NULL,
   'ppEscPosEpson', 9600, 'S', 'S', 'pc1252',
   'Emulador', 'S', '0.07', '12345678', '09134418000166',
   'GMRE0oMYefiZRiiEfe1am+zP0hjJ0OHPk77Of7S+R2+Aqqn0QwzgvCZlBBHurm+3O9EywMZudLdAszgJDCBK7lAzPs4Ku3MBvtF1nq1fGclUeLEe15MmN/a+B83n4Fnznz+l/dT1b8QHOx/kBRNw9kvStQz1ZuTJT8yy33miO9195GLRV8CG3uNoZ9x6Ck10MtCB5lfdJLZGn7g18DEqMVZy6jlSiK9vI2TJQnvuWouSVYJIM+KxuMGbwdrrAVGol9QS1qqX6CLZykCM/xr1NjdeImiugkM14Akz2TmCmFvEmJEoLt0iV3ce9sB3C3m4kW/wi3OiGJtzWKqj8aa0mw==',
   'gpNenhum');

-- Cash register --------------------------------------------------------------

INSERT INTO TB_CAIXA (ID_CAIXA, NOME) VALUES
  (1, 'CAIXA 01 - NFC-e'),
  (2, 'CAIXA 02 - SAT');

INSERT INTO TB_OPERADOR (ID_OPERADOR, NOME) VALUES
  (1, 'JOSÉ OPERADOR'),
  (2, 'MARIA CONCEIÇÃO');

INSERT INTO TB_TURNO (ID_TURNO, NOME) VALUES
  (1, 'MANHÃ'),
  (2, 'TARDE');

-- Payment methods: each ID equals its SAT code, on which the export joins.
INSERT INTO TB_FORMA_PAGAMENTO (ID, ATIVO, TIPO, TEF, POS, DESCRICAO, ID_NFE, ID_SAT, FPG_BRIVO) VALUES
  (1, 'S', 1, 'N', 'N', 'DINHEIRO', 1, 1, '001'),
  (3, 'S', 3, 'S', 'N', 'CARTÃO DE CRÉDITO', 3, 3, '003'),
  (4, 'S', 3, 'S', 'N', 'CARTÃO DE DÉBITO', 4, 4, '004');

-- Approximate tax rates of the demo products' NCMs.
INSERT INTO TB_IBPT (ID_CODIGO, EXTIPI, TIPO, ALIQ_NACIONAL, ALIQ_IMPORTADO, ALIQ_ESTADUAL, ALIQ_MUNICIPAL, CEST) VALUES
  ('22021000', '', 0, 16.95, 22.83, 18.00, 0.00, ''),
  ('19053100', '', 0, 13.45, 17.94, 18.00, 0.00, ''),
  ('09012100', '', 0, 9.25, 13.99, 7.00, 0.00, ''),
  ('34011190', '', 0, 19.62, 24.59, 18.00, 0.00, ''),
  ('04061010', '', 0, 9.25, 13.91, 7.00, 0.00, '');

-- Back-office parameters -----------------------------------------------------

INSERT INTO parametros (ID, TipoFaturamento) VALUES (1, '0');

-- One row per series (= register number).
INSERT INTO parametros_cfe (ID, Filial, ID_TipoLancamento, ConsumidorFinal) VALUES
  (1, '01', '10', '000001'),
  (2, '01', '10', '000001');

INSERT INTO parametros_dfe (ID, VendedorPadrao) VALUES
  (1, '001'),
  (2, '001');

INSERT INTO tipooperacao (codigo, Local, CCustoPadrao, ContaPadrao) VALUES
  ('900', '01', '001', '1');

INSERT INTO ccustos (ID, ccusto) VALUES ('1', '001');

-- Products and their tax definitions -----------------------------------------

-- ICMS definitions (read for the state CE only): 1 is CSOSN 102, CFOP 5102;
-- 2 is CSOSN 500 (tax collected earlier by substitution), CFOP 5405.
INSERT INTO codigotributario (codigo, cod_situacao_tributaria, CSOSN) VALUES
  ('1', '00', '102'),
  ('2', '60', '500');

INSERT INTO basereduzitem (TipoLanc, base, UF, TipoCP, CodTrib, CFOP_DEFAULT, ALIQ_ICMS, BaseReduzida) VALUES
  ('10', '1', 'CE', 'C', '1', 5102, 18.00, 0),
  ('10', '2', 'CE', 'C', '2', 5405, 0.00, 0);

INSERT INTO basepiscofins_itens (ID_Pai, TipoLanc, TipoPessoa, CSTPIS, PIS, CSTCOFINS, COFINS, NaturezaReceita) VALUES
  ('1', '10', 'C', '49', 0, '49', 0, NULL);

-- The fiscal class of a product is its NCM; only the soft drink, taxed by
-- substitution, carries a CEST.
INSERT INTO classfiscal (codigo, CEST, EXTipi) VALUES
  ('22021000', '0300700', ''),
  ('19053100', '', ''),
  ('09012100', '', ''),
  ('34011190', '', ''),
  ('04061010', '', '');

-- 20001 is weighed: the store's scale prints labels "2CCCCCTTTTTTDV" with
-- this 5-digit code.
INSERT INTO produto (Codigo, CodigoPalm, Referencia, Ativo, descricao, codigobarras, NCM, unidade,
                     precoVenda, icmss, icmse, classfiscal, DefinicaoBC, DefinicaoPisCofins, CSTIPIDefault,
                     pesoL, pesoB, Comissao, desconto, TipoItem, ExibirMaterialTelaVendas, ControlaEstoque,
                     precocompra, precocompraanterior, precocusto, precocustoanterior,
                     data_atualizacao_custo, dataultimacompra) VALUES
  ('10001', 1, 'REF-COLA-2L', 'Sim', 'REFRIGERANTE COLA 2L', '7891000100011', '22021000', 'UN',
   9.90, 18, 0, '22021000', '2', '1', '99', 2.0000, 2.1000, 0, 0, 'M', 'Sim', 'Sim',
   5.400000, 5.400000, 5.400000, 5.400000, '2024-01-10', '2024-01-10'),
  ('10002', 2, 'BISC-REC-140', 'Sim', 'BISCOITO RECHEADO CHOCOLATE 140G', '7891000100028', '19053100', 'UN',
   4.59, 18, 0, '19053100', '1', '1', '99', 0.1400, 0.1500, 0, 0, 'M', 'Sim', 'Sim',
   2.300000, 2.300000, 2.300000, 2.300000, '2024-01-10', '2024-01-10'),
  ('10003', 3, 'CAFE-500', 'Sim', 'CAFÉ TORRADO E MOÍDO 500G', '7891000100035', '09012100', 'UN',
   18.90, 18, 0, '09012100', '1', '1', '99', 0.5000, 0.5200, 0, 0, 'M', 'Sim', 'Sim',
   11.200000, 11.200000, 11.200000, 11.200000, '2024-01-10', '2024-01-10'),
  ('10004', 4, 'SAB-GLIC-90', 'Sim', 'SABONETE GLICERINA 90G', '7891000100042', '34011190', 'UN',
   2.49, 18, 0, '34011190', '1', '1', '99', 0.0900, 0.1000, 0, 0, 'M', 'Sim', 'Sim',
   1.100000, 1.100000, 1.100000, 1.100000, '2024-01-10', '2024-01-10'),
  ('20001', 5, 'QUEIJO-MUS-KG', 'Sim', 'QUEIJO MUSSARELA FATIADO KG', '', '04061010', 'KG',
   39.90, 18, 0, '04061010', '1', '1', '99', 1.0000, 1.0000, 0, 0, 'M', 'Sim', 'Sim',
   24.500000, 24.500000, 24.500000, 24.500000, '2024-01-10', '2024-01-10');

INSERT INTO saldos (Filial, Local, Codigo, Custo_Atual, Saldo_Atual, Saldo_Reservado, saldo_previsto,
                    Saldo_Implantacao, Custo, data_saldoatual, processado, pcusto,
                    custoAquisicao_ultimaCompra, data_UltimaAquisicao) VALUES
  ('01', '01', '10001', 5.400000, 120.0000, 0, 0, 120.0000, 5.400000, '2024-01-10', 'True', 5.400000, 5.400000, '2024-01-10'),
  ('01', '01', '10002', 2.300000, 200.0000, 0, 0, 200.0000, 2.300000, '2024-01-10', 'True', 2.300000, 2.300000, '2024-01-10'),
  ('01', '01', '10003', 11.200000, 60.0000, 0, 0, 60.0000, 11.200000, '2024-01-10', 'True', 11.200000, 11.200000, '2024-01-10'),
  ('01', '01', '10004', 1.100000, 300.0000, 0, 0, 300.0000, 1.100000, '2024-01-10', 'True', 1.100000, 1.100000, '2024-01-10'),
  ('01', '01', '20001', 24.500000, 25.5000, 0, 0, 25.5000, 24.500000, '2024-01-10', 'True', 24.500000, 24.500000, '2024-01-10');

-- Customers and sellers ------------------------------------------------------

INSERT INTO cp (Codigo, CodigoPalm, cnpj, NOME, Apelido, Ativo, TipoPessoa, fone1, tipologr, logradouro,
                logrnumero, logrcomplemento, bairro, cidade, UF, CEP, EMAIL, municipio) VALUES
  ('000001', 1, '', 'CONSUMIDOR FINAL', 'CONSUMIDOR', 'True', 'F', '', 'RUA', 'DA CONSOLAÇÃO',
   '1500', '', 'CONSOLAÇÃO', 'São Paulo', 'SP', '01302000', '', '3550308'),
  ('000002', 2, '31804625078', 'JOÃO DA CONCEIÇÃO', 'JOÃOZINHO', 'True', 'F', '11987654321', 'AVENIDA', 'PAULISTA',
   '900', 'APTO 12', 'BELA VISTA', 'São Paulo', 'SP', '01310100', 'joao@example.com.br', '3550308');

INSERT INTO vendedor (codigo, nome, Comissao, ativo) VALUES
  ('001', 'VENDEDOR PADRÃO', 0, 'Sim'),
  ('002', 'ANA LÚCIA', 2.5, 'Sim'),
  ('003', 'ANTÔNIO (DESLIGADO)', 0, 'Não');

-- Code tables from public sources: the states and their IBGE codes, the
-- state capitals (IBGE municipality codes), the tax regimes, goods origins,
-- ICMS CST and CSOSN, PIS and COFINS CST, and the units, CFOPs, CEST codes
-- and card brands the demo and the tests use.

SET NAMES utf8mb4;

INSERT INTO TB_UF (ID_UF, DESCRICAO, COD_IBGE) VALUES
  ('RO', 'Rondônia', 11),
  ('AC', 'Acre', 12),
  ('AM', 'Amazonas', 13),
  ('RR', 'Roraima', 14),
  ('PA', 'Pará', 15),
  ('AP', 'Amapá', 16),
  ('TO', 'Tocantins', 17),
  ('MA', 'Maranhão', 21),
  ('PI', 'Piauí', 22),
  ('CE', 'Ceará', 23),
  ('RN', 'Rio Grande do Norte', 24),
  ('PB', 'Paraíba', 25),
  ('PE', 'Pernambuco', 26),
  ('AL', 'Alagoas', 27),
  ('SE', 'Sergipe', 28),
  ('BA', 'Bahia', 29),
  ('MG', 'Minas Gerais', 31),
  ('ES', 'Espírito Santo', 32),
  ('RJ', 'Rio de Janeiro', 33),
  ('SP', 'São Paulo', 35),
  ('PR', 'Paraná', 41),
  ('SC', 'Santa Catarina', 42),
  ('RS', 'Rio Grande do Sul', 43),
  ('MS', 'Mato Grosso do Sul', 50),
  ('MT', 'Mato Grosso', 51),
  ('GO', 'Goiás', 52),
  ('DF', 'Distrito Federal', 53);

INSERT INTO TB_CIDADE (COD_IBGE, DESCRICAO, ID_UF) VALUES
  (1100205, 'Porto Velho', 'RO'),
  (1200401, 'Rio Branco', 'AC'),
  (1302603, 'Manaus', 'AM'),
  (1400100, 'Boa Vista', 'RR'),
  (1501402, 'Belém', 'PA'),
  (1600303, 'Macapá', 'AP'),
  (1721000, 'Palmas', 'TO'),
  (2111300, 'São Luís', 'MA'),
  (2211001, 'Teresina', 'PI'),
  (2304400, 'Fortaleza', 'CE'),
  (2408102, 'Natal', 'RN'),
  (2507507, 'João Pessoa', 'PB'),
  (2611606, 'Recife', 'PE'),
  (2704302, 'Maceió', 'AL'),
  (2800308, 'Aracaju', 'SE'),
  (2927408, 'Salvador', 'BA'),
  (3106200, 'Belo Horizonte', 'MG'),
  (3205309, 'Vitória', 'ES'),
  (3304557, 'Rio de Janeiro', 'RJ'),
  (3509502, 'Campinas', 'SP'),
  (3550308, 'São Paulo', 'SP'),
  (4106902, 'Curitiba', 'PR'),
  (4205407, 'Florianópolis', 'SC'),
  (4314902, 'Porto Alegre', 'RS'),
  (5002704, 'Campo Grande', 'MS'),
  (5103403, 'Cuiabá', 'MT'),
  (5208707, 'Goiânia', 'GO'),
  (5300108, 'Brasília', 'DF');

INSERT INTO TB_CRT (ID_CRT, DESCRICAO) VALUES
  (1, 'Simples Nacional'),
  (2, 'Simples Nacional - excesso de sublimite de receita bruta'),
  (3, 'Regime Normal');

INSERT INTO TB_ORIGEM (ID_ORIGEM, DESCRICAO) VALUES
  (0, 'Nacional, exceto as indicadas nos códigos 3, 4, 5 e 8'),
  (1, 'Estrangeira - Importação direta, exceto a indicada no código 6'),
  (2, 'Estrangeira - Adquirida no mercado interno, exceto a indicada no código 7'),
  (3, 'Nacional, mercadoria ou bem com Conteúdo de Importação superior a 40% e inferior ou igual a 70%'),
  (4, 'Nacional, cuja produção tenha sido feita em conformidade com os processos produtivos básicos'),
  (5, 'Nacional, mercadoria ou bem com Conteúdo de Importação inferior ou igual a 40%'),
  (6, 'Estrangeira - Importação direta, sem similar nacional, constante em lista da CAMEX'),
  (7, 'Estrangeira - Adquirida no mercado interno, sem similar nacional, constante em lista da CAMEX'),
  (8, 'Nacional, mercadoria ou bem com Conteúdo de Importação superior a 70%');

INSERT INTO TB_CST (ID_CST, DESCRICAO, SIMPLES_NACIONAL) VALUES
  ('00', 'Tributada integralmente', 'N'),
  ('10', 'Tributada e com cobrança do ICMS por substituição tributária', 'N'),
  ('20', 'Com redução de base de cálculo', 'N'),
  ('30', 'Isenta ou não tributada e com cobrança do ICMS por substituição tributária', 'N'),
  ('40', 'Isenta', 'N'),
  ('41', 'Não tributada', 'N'),
  ('50', 'Suspensão', 'N'),
  ('51', 'Diferimento', 'N'),
  ('60', 'ICMS cobrado anteriormente por substituição tributária', 'N'),
  ('70', 'Com redução de base de cálculo e cobrança do ICMS por substituição tributária', 'N'),
  ('90', 'Outras', 'N'),
  ('101', 'Tributada pelo Simples Nacional com permissão de crédito', 'S'),
  ('102', 'Tributada pelo Simples Nacional sem permissão de crédito', 'S'),
  ('103', 'Isenção do ICMS no Simples Nacional para faixa de receita bruta', 'S'),
  ('201', 'Tributada pelo Simples Nacional com permissão de crédito e com cobrança do ICMS por substituição tributária', 'S'),
  ('202', 'Tributada pelo Simples Nacional sem permissão de crédito e com cobrança do ICMS por substituição tributária', 'S'),
  ('203', 'Isenção do ICMS no Simples Nacional para faixa de receita bruta e com cobrança do ICMS por substituição tributária', 'S'),
  ('300', 'Imune', 'S'),
  ('400', 'Não tributada pelo Simples Nacional', 'S'),
  ('500', 'ICMS cobrado anteriormente por substituição tributária (substituído) ou por antecipação', 'S'),
  ('900', 'Outros', 'S');

INSERT INTO TB_CSTPIS (ID_CSTPIS, DESCRICAO) VALUES
  ('01', 'Operação Tributável com Alíquota Básica'),
  ('02', 'Operação Tributável com Alíquota Diferenciada'),
  ('03', 'Operação Tributável com Alíquota por Unidade de Medida de Produto'),
  ('04', 'Operação Tributável Monofásica - Revenda a Alíquota Zero'),
  ('05', 'Operação Tributável por Substituição Tributária'),
  ('06', 'Operação Tributável a Alíquota Zero'),
  ('07', 'Operação Isenta da Contribuição'),
  ('08', 'Operação sem Incidência da Contribuição'),
  ('09', 'Operação com Suspensão da Contribuição'),
  ('49', 'Outras Operações de Saída'),
  ('50', 'Operação com Direito a Crédito - Vinculada Exclusivamente a Receita Tributada no Mercado Interno'),
  ('51', 'Operação com Direito a Crédito - Vinculada Exclusivamente a Receita Não Tributada no Mercado Interno'),
  ('52', 'Operação com Direito a Crédito - Vinculada Exclusivamente a Receita de Exportação'),
  ('53', 'Operação com Direito a Crédito - Vinculada a Receitas Tributadas e Não-Tributadas no Mercado Interno'),
  ('54', 'Operação com Direito a Crédito - Vinculada a Receitas Tributadas no Mercado Interno e de Exportação'),
  ('55', 'Operação com Direito a Crédito - Vinculada a Receitas Não-Tributadas no Mercado Interno e de Exportação'),
  ('56', 'Operação com Direito a Crédito - Vinculada a Receitas Tributadas e Não-Tributadas no Mercado Interno e de Exportação'),
  ('60', 'Crédito Presumido - Operação de Aquisição Vinculada Exclusivamente a Receita Tributada no Mercado Interno'),
  ('61', 'Crédito Presumido - Operação de Aquisição Vinculada Exclusivamente a Receita Não-Tributada no Mercado Interno'),
  ('62', 'Crédito Presumido - Operação de Aquisição Vinculada Exclusivamente a Receita de Exportação'),
  ('63', 'Crédito Presumido - Operação de Aquisição Vinculada a Receitas Tributadas e Não-Tributadas no Mercado Interno'),
  ('64', 'Crédito Presumido - Operação de Aquisição Vinculada a Receitas Tributadas no Mercado Interno e de Exportação'),
  ('65', 'Crédito Presumido - Operação de Aquisição Vinculada a Receitas Não-Tributadas no Mercado Interno e de Exportação'),
  ('66', 'Crédito Presumido - Operação de Aquisição Vinculada a Receitas Tributadas e Não-Tributadas no Mercado Interno e de Exportação'),
  ('67', 'Crédito Presumido - Outras Operações'),
  ('70', 'Operação de Aquisição sem Direito a Crédito'),
  ('71', 'Operação de Aquisição com Isenção'),
  ('72', 'Operação de Aquisição com Suspensão'),
  ('73', 'Operação de Aquisição a Alíquota Zero'),
  ('74', 'Operação de Aquisição sem Incidência da Contribuição'),
  ('75', 'Operação de Aquisição por Substituição Tributária'),
  ('98', 'Outras Operações de Entrada'),
  ('99', 'Outras Operações');

INSERT INTO TB_CSTCOFINS (ID_CSTCOFINS, DESCRICAO)
  SELECT ID_CSTPIS, DESCRICAO FROM TB_CSTPIS;

INSERT INTO TB_UNIDADE (ID_UNIDADE, UNIDADE) VALUES
  ('UN', 'Unidade'),
  ('KG', 'Quilograma');

INSERT INTO TB_CFOP (CFOP, DESCRICAO) VALUES
  (5102, 'Venda de mercadoria adquirida ou recebida de terceiros'),
  (5403, 'Venda de mercadoria adquirida ou recebida de terceiros em operação com mercadoria sujeita ao regime de substituição tributária, na condição de contribuinte substituto'),
  (5405, 'Venda de mercadoria adquirida ou recebida de terceiros em operação com mercadoria sujeita ao regime de substituição tributária, na condição de contribuinte substituído');

INSERT INTO TB_CEST (CEST, NCM, DESCRICAO) VALUES
  ('0100100', '38151210', 'Catalisadores em colmeia cerâmica ou metálica para conversão catalítica de gases de escape de veículos'),
  ('0300700', '22021000', 'Refrigerantes em garrafa com capacidade igual ou superior a 600 ml');

INSERT INTO TB_CARTAO_BANDEIRA (ID, DESCRICAO) VALUES
  (1, 'VISA'),
  (2, 'MASTERCARD'),
  (3, 'ELO'),
  (4, 'AMEX'),
  (5, 'HIPERCARD');

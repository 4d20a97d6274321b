-- Cash summary: one row per cash-register opening with the totals of its
-- issued sales ("E", and "O" issued offline) and of its supplies and
-- withdrawals. Open sales ("A") are not paid yet and cancelled ones ("C")
-- gave the money back, so neither counts.
--
-- Each total is a correlated subquery on the opening's key, so the view stays
-- mergeable: reading one opening, or one register's openings of a date range,
-- looks up only those openings' rows through the ID_CAIXA_MOVIMENTO indexes.
-- (Grouped derived tables would be split per key for a range read, but a
-- read of one opening by its key makes the opening a constant table, and
-- MariaDB then materialises the derived tables over the whole history.)

SET NAMES utf8mb4;

CREATE SQL SECURITY INVOKER VIEW VW_RESUMO_CAIXA AS
SELECT
  cm.ID_CAIXA_MOVIMENTO,
  cm.ID_OPERADOR,
  cm.ID_CAIXA,
  cm.ID_TURNO,
  cm.DATA_ABERTURA,
  cm.DATA_FECHAMENTO,
  cm.SITUACAO,
  CAST(COALESCE((SELECT SUM(p.VALOR)
                   FROM TB_NFE n
                   JOIN TB_NFE_PAGAMENTO p ON p.SERIE = n.SERIE AND p.NUMERO = n.NUMERO
                  WHERE n.ID_CAIXA_MOVIMENTO = cm.ID_CAIXA_MOVIMENTO
                    AND n.SITUACAO IN ('E', 'O')), 0) AS DECIMAL(15,2)) AS VL_RECEBIDO,
  CAST(COALESCE((SELECT SUM(n.VL_TOTAL_NF)
                   FROM TB_NFE n
                  WHERE n.ID_CAIXA_MOVIMENTO = cm.ID_CAIXA_MOVIMENTO
                    AND n.SITUACAO IN ('E', 'O')), 0) AS DECIMAL(15,2)) AS VL_VENDAS,
  CAST(COALESCE((SELECT SUM(n.VL_DESCONTO)
                   FROM TB_NFE n
                  WHERE n.ID_CAIXA_MOVIMENTO = cm.ID_CAIXA_MOVIMENTO
                    AND n.SITUACAO IN ('E', 'O')), 0) AS DECIMAL(15,2)) AS VL_DESCONTO,
  CAST(COALESCE((SELECT SUM(n.VL_TROCO)
                   FROM TB_NFE n
                  WHERE n.ID_CAIXA_MOVIMENTO = cm.ID_CAIXA_MOVIMENTO
                    AND n.SITUACAO IN ('E', 'O')), 0) AS DECIMAL(15,2)) AS VL_TROCO,
  CAST(COALESCE((SELECT SUM(s.VL_EMISSAO)
                   FROM TB_SUPRIMENTO_SANGRIA s
                  WHERE s.ID_CAIXA_MOVIMENTO = cm.ID_CAIXA_MOVIMENTO
                    AND s.TIPO_EMISSAO = '+'), 0) AS DECIMAL(15,2)) AS VL_SUPRIMENTO,
  CAST(COALESCE((SELECT SUM(s.VL_EMISSAO)
                   FROM TB_SUPRIMENTO_SANGRIA s
                  WHERE s.ID_CAIXA_MOVIMENTO = cm.ID_CAIXA_MOVIMENTO
                    AND s.TIPO_EMISSAO = '-'), 0) AS DECIMAL(15,2)) AS VL_SANGRIA
FROM TB_CAIXA_MOVIMENTO cm;

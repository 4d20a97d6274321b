// The tax authorities' NF-e services as the clients call them: the 4.00
// namespace suffix (after the national namespace + "/wsdl/") and operation of
// each service of the endpoint table, and the answer codes the clients act on.
#pragma once

#include <string_view>

namespace pdv::sefaz {

struct TServicoSefaz {
    std::string_view servico;   // name in the endpoint table
    std::string_view ns4;       // 4.00 namespace suffix
    std::string_view operacao;  // 4.00 operation, appended to the namespace
};

inline constexpr TServicoSefaz kStatusServico{"NfeStatusServico", "NFeStatusServico4", "/nfeStatusServicoNF"};
inline constexpr TServicoSefaz kAutorizacao{"NfeAutorizacao", "NFeAutorizacao4", "/nfeAutorizacaoLote"};
inline constexpr TServicoSefaz kRetAutorizacao{"NfeRetAutorizacao", "NFeRetAutorizacao4",
                                               "/nfeRetAutorizacaoLote"};
inline constexpr TServicoSefaz kConsultaProtocolo{"NfeConsultaProtocolo", "NFeConsultaProtocolo4",
                                                  "/nfeConsultaNF"};
inline constexpr TServicoSefaz kInutilizacao{"NfeInutilizacao", "NFeInutilizacao4", "/nfeInutilizacaoNF"};
inline constexpr TServicoSefaz kConsultaCadastro{"NfeConsultaCadastro", "CadConsultaCadastro4",
                                                 "/consultaCadastro"};
inline constexpr TServicoSefaz kRecepcaoEvento{"RecepcaoEvento", "NFeRecepcaoEvento4", "/nfeRecepcaoEvento"};
inline constexpr TServicoSefaz kConsultaDest{"NfeConsultaDest", "NfeConsultaDest", "/nfeConsultaNFDest"};
inline constexpr TServicoSefaz kDownloadNF{"NfeDownloadNF", "NfeDownloadNF", "/nfeDownloadNF"};
inline constexpr TServicoSefaz kAdministrarCSC{"AdministrarCSCNFCe", "CscNFCe", "/admCscNFCe"};
inline constexpr TServicoSefaz kDistribuicaoDFe{"NFeDistribuicaoDFe", "NFeDistribuicaoDFe",
                                                "/nfeDistDFeInteresse"};

// Answer codes.
inline constexpr int kServicoEmOperacao = 107;
inline constexpr int kLoteRecebido = 103;
inline constexpr int kLoteProcessado = 104;
inline constexpr int kLoteEmProcessamento = 105;
inline constexpr int kDuplicidade = 204;
inline constexpr int kDuplicidadeChaveDiferente = 539;

}  // namespace pdv::sefaz

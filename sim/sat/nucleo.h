// The simulated SAT device: its state folder, its key pair, the CF-e it
// issues and its fifteen commands. Written apart from the program it serves
// (it reads the sale data with libxml2 and signs with OpenSSL), so that a
// fault of the program is never mirrored here.
#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace satsim {

// ---------------------------------------------------------------------------
// Small helpers.

std::string Base64(std::string_view dados);
// SHA-256, raw and in lower-case hex.
std::string Sha256(std::string_view dados);
std::string Sha256Hex(std::string_view dados);
std::string Aparar(std::string_view s);
bool SoDigitos(std::string_view s);
std::string Digitos(std::string_view s);
// UTF-8 to Windows-1252 for the device's messages (Latin-1 letters; anything
// else becomes "?").
std::string Utf8ParaLatin1(std::string_view s);
std::vector<std::string> Dividir(const std::string& s, char sep);
// `n` in `digitos` digits, zero-padded.
std::string Zeros(long long n, int digitos);
// "AAAAMMDDhhmmss".
std::string Carimbo(const std::tm& t);

// ---------------------------------------------------------------------------
// Files of the state folder.

using Valores = std::map<std::string, std::string>;

// The whole file; empty and `existe` false when it is absent.
std::string LerArquivo(const std::string& caminho, bool* existe = nullptr);
// Through a temporary file and a rename, mode 0600: readers see the old or
// the new content.
void GravarArquivo(const std::string& caminho, std::string_view dados);
void AcrescentarArquivo(const std::string& caminho, std::string_view dados);
// "chave=valor" lines; line breaks inside values are escaped.
Valores LerValores(const std::string& caminho);
void GravarValores(const std::string& caminho, const Valores& valores);

// The state folder: PDV_SAT_SIMULADO_DIR, else "estado" beside the library.
std::string PastaPadrao();

// The state folder, created when missing and held under its lock file for
// the life of the object: the simulated Integrador may drive the same device
// from another process.
class PastaEstado {
  public:
    explicit PastaEstado(const std::string& caminho);
    ~PastaEstado();
    PastaEstado(const PastaEstado&) = delete;
    PastaEstado& operator=(const PastaEstado&) = delete;
    std::string Arquivo(const std::string& nome) const { return caminho_ + "/" + nome; }
    const std::string& Caminho() const { return caminho_; }

  private:
    std::string caminho_;
    int trava_ = -1;
};

// ---------------------------------------------------------------------------
// The device's key and certificate (RSA-2048), made at first use.

class Chaves {
  public:
    // Loads chave.pem and certificado.pem of the folder, making them first
    // when absent.
    explicit Chaves(const PastaEstado& pasta);
    ~Chaves();
    Chaves(const Chaves&) = delete;
    Chaves& operator=(const Chaves&) = delete;
    // RSA-SHA256 signature (PKCS#1 v1.5), raw bytes.
    std::string Assinar(std::string_view dados) const;
    // The certificate in DER, Base64.
    const std::string& CertificadoBase64() const { return certificadoBase64_; }
    // Validity, "AAAAMMDDhhmmss".
    const std::string& EmissaoCertificado() const { return emissao_; }
    const std::string& VencimentoCertificado() const { return vencimento_; }

  private:
    void* chave_ = nullptr;  // EVP_PKEY
    std::string certificadoBase64_;
    std::string emissao_, vencimento_;
};

// ---------------------------------------------------------------------------
// Issuing.

// A refusal of the data sent: the 4-digit error and its message.
struct ErroConteudo : std::runtime_error {
    ErroConteudo(std::string codigo, const std::string& mensagem)
        : std::runtime_error(mensagem), erro(std::move(codigo)) {}
    std::string erro;
    // The return code, when it is not the operation's content error (xx010).
    std::string retorno;
};

// What the device knows of itself when it issues.
struct Emissao {
    const Valores* estado = nullptr;
    const Chaves* chaves = nullptr;
    std::tm agora{};
    int nCFe = 0;
    int cNF = 0;
};

struct DocumentoEmitido {
    std::string xml;
    std::string chave;  // 44 digits
    std::string vCFe;
    std::string cpfCnpj;
    std::string assinaturaQRCODE;
    std::string timestamp;  // AAAAMMDDhhmmss
    std::string dEmi, hEmi;
    std::string ie, im;  // of the emitter, as the sale gave them
};

// The authorised CF-e of the sale data; ErroConteudo when they are refused.
DocumentoEmitido EmitirVenda(const std::string& dadosVenda, const Emissao& e);
// The cancellation CF-e of the device's last sale.
DocumentoEmitido EmitirCancelamento(const std::string& chave, const std::string& dadosCancelamento,
                                    const Emissao& e);
// The 44-digit key and its modulo-11 check digit.
std::string MontarChave(const std::string& cUF, const std::tm& agora, const std::string& cnpj,
                        const std::string& serie, int nCFe, int cNF);
int DigitoModulo11(std::string_view digitos);

// A network configuration ("config"): its leaf elements, and the document
// with the secret elements (codigo, senha, proxy_senha) masked. False when
// it is no such document.
bool LerConfiguracaoRede(const std::string& xml, Valores& campos, std::string& mascarado);

// ---------------------------------------------------------------------------
// The commands, as the exports receive them. Each returns the answer bytes,
// or null for the null-pointer switch.

struct Argumento {
    std::string nome;
    std::string valor;
    bool segredo = false;  // recorded as its SHA-256
};

// Runs one command: records what it received, applies the control switches
// and returns the text the export hands out (null for the null switch).
const char* Executar(int indice, const char* funcao, int numeroSessao, const std::vector<Argumento>& args);

}  // namespace satsim

/*
 * Gives a test a private folder for the simulated SAT and reads back what the library left there.
 * A fixture object copies in a shared key pair, feeds "chave=valor" lines to an external tool to
 * prepare the state, writes the control file itself, and names the folder in PDV_SAT_SIMULADO_DIR.
 * Tests then exercise the library and parse estado.txt and ultima_chamada.txt from that folder.
 * The variable belongs to the whole process and the destructor unsets it, so keep one fixture
 * alive at a time.
 */
#include "tests/sat/sat_teste.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/codificacao.h"
#include "platform/texto.h"

namespace fs = std::filesystem;

namespace pdv::test {

TDonoSATTeste::TDonoSATTeste() : FConfig(new TVIVaSATConfig(this)) {}

std::string BibliotecaSatSimulado() { return PDV_SAT_SIMULADO; }
std::string BibliotecaSatSemConsultarSAT() { return PDV_SAT_SIMULADO_INCOMPLETO; }

namespace {

void RodarPreparador(const std::string& pasta, const std::string& linhas, const std::string& opcoes = "") {
    TempDir tmp;
    const std::string entrada = tmp.str() + "/valores";
    // The unnamed stream closes at the end of this statement, so the input is flushed to disk
    // before the shell redirects it into the tool.
    std::ofstream(entrada, std::ios::binary) << linhas;
    RunCommand(std::string("'") + PDV_SAT_SIMULADO_ESTADO + "' --pasta '" + pasta + "' " + opcoes + " < '" +
               entrada + "'");
}

// The device's key pair, made once for the run.
const std::string& PastaDasChaves() {
    static TempDir pasta;
    // The comma expression makes the tool run once, when this static is first initialised; pasta
    // must be declared before it.
    static const bool feito = (RodarPreparador(pasta.str(), ""), true);
    (void)feito;
    static const std::string caminho = pasta.str();
    return caminho;
}

}  // namespace

TSatSimuladoTeste::TSatSimuladoTeste(bool ativado) {
    // copy_file throws when the source is missing, so a failed key generation stops the fixture
    // here.
    for (const char* arquivo : {"chave.pem", "certificado.pem"})
        fs::copy_file(fs::path(PastaDasChaves()) / arquivo, FPasta.path() / arquivo);
    if (ativado) {
        Preparar(std::string("ativado=S\ncodigo_ativacao=") + kCodigoAtivacao +
                 "\ncodigo_emergencia=" + kCodigoEmergencia + "\ncnpj=" + kCnpjContribuinteSAT +
                 "\ncuf=35\nIE=110120231018\nxNome=EMPÓRIO AÇAÍ & CIA LTDA\nxFant=EMPÓRIO AÇAÍ\n"
                 "xLgr=RUA DA CONSOLAÇÃO\nnro=1500\nxBairro=CONSOLAÇÃO\nxMun=SÃO PAULO\nCEP=01302000\n"
                 "numero_serie=" +
                 kSerieSAT + "\ncnpj_sh=" + kCnpjSoftwareHouseSAT + "\nassinatura_sh=" + kAssinaturaAC +
                 "\n");
    }
    // The device's clock stands still for the tests.
    Controle("relogio=20260115103000\n");
    setenv("PDV_SAT_SIMULADO_DIR", Pasta().c_str(), 1);
}

TSatSimuladoTeste::~TSatSimuladoTeste() { unsetenv("PDV_SAT_SIMULADO_DIR"); }

void TSatSimuladoTeste::Preparar(const std::string& linhas) const { RodarPreparador(Pasta(), linhas); }

void TSatSimuladoTeste::Controle(const std::string& linhas) const {
    // Opening truncates the file: a test that sets its own switches also drops the constructor's
    // relogio line unless it repeats it.
    std::ofstream(Pasta() + "/controle.txt", std::ios::binary) << linhas;
}

std::map<std::string, std::string> TSatSimuladoTeste::Estado() const {
    std::map<std::string, std::string> r;
    std::istringstream in(ReadFile(Pasta() + "/estado.txt"));
    std::string linha;
    while (std::getline(in, linha)) {
        const auto p = linha.find('=');
        // Splits at the first "=", so a value may contain more of them; a repeated key keeps its
        // last value.
        if (p != std::string::npos) r[linha.substr(0, p)] = linha.substr(p + 1);
    }
    return r;
}

std::pair<std::string, std::vector<std::pair<std::string, std::string>>> TSatSimuladoTeste::UltimaChamada()
    const {
    std::pair<std::string, std::vector<std::pair<std::string, std::string>>> r;
    std::istringstream in(ReadFile(Pasta() + "/ultima_chamada.txt"));
    std::string linha;
    while (std::getline(in, linha)) {
        const auto p = linha.find('=');
        if (p == std::string::npos) continue;
        // The function name is stored as plain text, while arguments are Base64, whose "=" padding
        // survives the split at the first "=". A vector keeps their order and duplicates.
        if (linha.compare(0, p, "funcao") == 0)
            r.first = linha.substr(p + 1);
        else
            r.second.emplace_back(linha.substr(0, p), Base64Decode(linha.substr(p + 1)));
    }
    return r;
}

std::string ComoSegredo(const std::string& codigo) { return "sha256:" + ParaHex(SHA256(codigo)); }

std::vector<std::string> Campos(const std::string& resposta) { return DividirTexto(resposta, "|"); }

}  // namespace pdv::test

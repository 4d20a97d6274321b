// Starts the cost job on the database named on the command line (the private
// test server of the environment) and returns from main while the job still
// waits on a row lock the caller holds: the program must end cleanly.
#include <chrono>
#include <memory>
#include <thread>

#include "app/core/venda/trabalhos_estoque.h"
#include "tests/app/apoio/mensagens_roteiro.h"
#include "tests/support/test_support.h"

int main(int argc, char** argv) {
    using namespace pdv;
    if (argc != 2) return 2;
    IniciarBibliotecaMySQL();
    const test::DbServer servidor = test::DbServer::FromEnvironment();
    TDefinicaoPool def;
    def.Params.Servidor = servidor.host;
    def.Params.Porta = std::to_string(servidor.port);
    def.Params.Usuario = servidor.user;
    def.Params.Senha = servidor.password;
    def.Params.Banco = argv[1];
    auto pool = std::make_shared<TPoolConexoes>(def);
    IniciarRealinhamento(pool, "X9", "888", {{"P1", "01", "01", EncodeDate(2026, 3, 10)}},
                         std::make_shared<test::TMensagensRoteiro>());
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EncerrarTrabalhosEstoque();
    return 0;
}

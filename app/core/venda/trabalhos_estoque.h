// The two background jobs that bring the back-office's stock figures up to
// date after an export: the reservation job recomputes every reservation and
// forecast of `saldos`; the cost job realigns the running balance and average
// cost of the lines of the moved materials. The work of each is a plain
// function on a connection it is given; the starters run it on a detached
// thread with a link of the pool and return at once.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/core/aplicacao/mensagens.h"
#include "app/core/dados/conexao.h"
#include "app/core/dados/mem_table.h"
#include "app/core/dados/pool_conexoes.h"
#include "platform/data_hora.h"

namespace pdv {

// One row of the table of moved materials.
struct TMaterialMovido {
    std::string Material, Filial, Local;
    TDateTime Data;
};

// A deep copy of the rows of a table with Material, Filial, Local and Data.
std::vector<TMaterialMovido> CopiarMateriaisMovidos(const TMemTable& materiais);

// The reservation job's key: the user code and a random integer 0 to 998.
std::string ChaveTrabalhoReservas(const std::string& usuario);

// Recomputes saldo_reservado and saldo_previsto of every saldos row in one
// transaction on `conexao`, run again after a deadlock. A failure rolls
// everything back, writes one line to the daily log and returns false.
bool ExecutarAcertoReservas(TConexao& conexao, const std::string& chave);

// Realigns each material in a transaction of its own, run again after a
// deadlock. A failing material is rolled back, recorded in AnaliseThreads
// and announced by AvisarErroRealinhamento through `avisos` (which the job
// waits on); the job goes on with the next. When the error row cannot be
// written the job logs and ends. The number of materials realigned.
int ExecutarRealinhamento(TConexao& conexao, const std::string& xref, const std::string& usuario,
                          const std::vector<TMaterialMovido>& materiais, IMensagens& avisos);

// "Ocorreu um erro ao tentar Realinhar o seguinte item:\r\n\nMaterial: " + material,
// shown as a warning with an OK button; nothing while the program is ending.
void AvisarErroRealinhamento(IMensagens& avisos, const std::string& material);

// Set at the program's end (and by the connection module's destruction):
// warnings of jobs still running return at once. A new connection module
// clears it again with RetomarTrabalhosEstoque.
void EncerrarTrabalhosEstoque();
void RetomarTrabalhosEstoque();
bool TrabalhosEstoqueEncerrando();

// The thread wrappers: take a link from `pool` on a detached thread named
// "ResPrevMater" (reservations) or "RealinhaMater" (costs), run the work and
// give the link back. A link that cannot be had is logged.
void IniciarAcertoReservas(std::shared_ptr<TPoolConexoes> pool, const std::string& usuario);
void IniciarRealinhamento(std::shared_ptr<TPoolConexoes> pool, const std::string& xref,
                          const std::string& usuario, std::vector<TMaterialMovido> materiais,
                          std::shared_ptr<IMensagens> avisos);

}  // namespace pdv

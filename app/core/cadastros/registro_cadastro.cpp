/*
 * Turns each register's table, key rule, checks and form fields into data, and runs the same list
 * and edit logic over it. A description is built on first use and kept for the rest of the
 * program, so the controllers can hold it by reference. The list controller applies it once, in
 * its constructor: provider, captions, event handlers, then look-up lists. After that the dataset
 * events give a new row its id and defaults and check it before a post. The edit controller shares
 * the list's dataset, and its Verificar must pass before the framework's save is called.
 */
#include "app/core/cadastros/registro_cadastro.h"

#include "app/core/aplicacao/form_basico.h"
#include "app/core/dados/datamodule_buscas.h"
#include "fiscal_core/viva_validador.h"
#include "platform/texto.h"

namespace pdv {

namespace {

using TTipo = TRegraRegistro::TTipo;
using TEditor = TCampoRegistro::TEditor;

// Base of the other field helpers: the editor stays the default TEditor::Texto, and a size of 0
// leaves the limit to the column.
TCampoRegistro Texto(std::string campo, std::string rotulo, int tamanho = 0) {
    TCampoRegistro c;
    c.Campo = std::move(campo);
    c.Rotulo = std::move(rotulo);
    c.Tamanho = tamanho;
    return c;
}

// Works on its own copy and changes only the editor, so a call can wrap Texto(...) inside a field
// list.
TCampoRegistro Com(TCampoRegistro c, TEditor editor) {
    c.Editor = editor;
    return c;
}

// The field named by campo belongs to the register's own row; lista only says which look-up
// dataset offers the choices.
TCampoRegistro Lista(std::string campo, std::string rotulo, TListaRegistro lista) {
    TCampoRegistro c = Texto(std::move(campo), std::move(rotulo));
    c.Editor = TEditor::Lista;
    c.Lista = lista;
    return c;
}

// The two stored values need not be S and N: TIPO_PESSOA passes "J" and "F", so its check box
// switches the person type.
TCampoRegistro Marcador(std::string campo, std::string rotulo, std::string ligado = "S",
                        std::string desligado = "N") {
    TCampoRegistro c = Texto(std::move(campo), std::move(rotulo));
    c.Editor = TEditor::Marcador;
    c.Ligado = std::move(ligado);
    c.Desligado = std::move(desligado);
    return c;
}

// In each pair the text shown comes first and the value stored second: {"Cheque", "2"} shows
// Cheque and stores 2.
TCampoRegistro Opcoes(std::string campo, std::string rotulo,
                      std::vector<std::pair<std::string, std::string>> o) {
    TCampoRegistro c = Texto(std::move(campo), std::move(rotulo));
    c.Editor = TEditor::Opcoes;
    c.Opcoes = std::move(o);
    return c;
}

// Codes that are shown as themselves.
std::vector<std::pair<std::string, std::string>> Codigos(std::initializer_list<int> codigos) {
    std::vector<std::pair<std::string, std::string>> r;
    // Both halves of the pair are the same text, so 10 becomes {"10", "10"}.
    for (int c : codigos) r.emplace_back(std::to_string(c), std::to_string(c));
    return r;
}

// Description for registers with a numeric key generated on creation and a single NOME field.
// Regras stays empty, so Verificar has nothing to check for them and the required-field check
// before the post is what remains. The provider is a pointer to a member of the connection module,
// resolved only when a controller is built.
TDescricaoRegistro Simples(const char* lista, const char* cadastro,
                           TDataSetProvider TdtmConnection::*provider, const char* chave,
                           const char* rotuloNome) {
    TDescricaoRegistro d;
    d.LegendaLista = lista;
    d.LegendaCadastro = cadastro;
    d.Provider = provider;
    d.Chave = chave;
    d.Id = TIdRegistro::AoCriar;
    d.RotuloChave = "#";
    d.Campos = {Texto("NOME", rotuloNome)};
    return d;
}

// The dataset has a row open for changes, either an existing one or a new one.
bool Editando(const TDataSet& ds) {
    return ds.State() == TDataSetState::dsEdit || ds.State() == TDataSetState::dsInsert;
}

}  // namespace

// The lambda runs once, on the first call, and later calls return the same object. Id keeps its
// default, Digitado, so the operator types the CFOP, and a rule demands it because nothing
// generates it.
const TDescricaoRegistro& RegistroCFOP() {
    static const TDescricaoRegistro d = [] {
        TDescricaoRegistro d;
        d.LegendaLista = "Manutenção de CFOP";
        d.LegendaCadastro = "Cadastro de CFOP";
        d.Provider = &TdtmConnection::dspCFOP;
        d.Chave = "CFOP";
        d.Regras = {{"CFOP", TTipo::Vazio, "Informe o Código do CFOP!"},
                    {"DESCRICAO", TTipo::Vazio, "Informe a descrição do CFOP!"}};
        d.Campos = {Texto("CFOP", "CFOP", 4), Texto("DESCRICAO", "Descrição", 500)};
        return d;
    }();
    return d;
}

const TDescricaoRegistro& RegistroUF() {
    static const TDescricaoRegistro d = [] {
        TDescricaoRegistro d;
        d.LegendaLista = "Manutenção de UF";
        d.LegendaCadastro = "Cadastro de UF";
        d.Provider = &TdtmConnection::dspUF;
        d.Chave = "ID_UF";
        d.Regras = {{"ID_UF", TTipo::Vazio, "Informe a Sigla da UF!"},
                    {"DESCRICAO", TTipo::Vazio, "Informe o nome da UF!"},
                    {"COD_IBGE", TTipo::Vazio, "Informe o código IBGE da UF!"}};
        // Com wraps the two-letter key to have it typed in upper case; the other fields keep the
        // plain text editor.
        d.Campos = {Com(Texto("ID_UF", "Sigla", 2), TEditor::Maiusculas), Texto("DESCRICAO", "Descrição", 50),
                    Texto("COD_IBGE", "Cód. IBGE")};
        return d;
    }();
    return d;
}

// The key is the typed IBGE code, and the state is chosen from the UF list instead of being typed.
const TDescricaoRegistro& RegistroCidade() {
    static const TDescricaoRegistro d = [] {
        TDescricaoRegistro d;
        d.LegendaLista = "Manutenção de Cidade";
        d.LegendaCadastro = "Cadastro de Cidade";
        d.Provider = &TdtmConnection::dspCidade;
        d.Chave = "COD_IBGE";
        // Makes the list constructor open cdsUF and clear the "UF" parameter, so this provider's
        // query must have a parameter of that name.
        d.FiltroUF = true;
        d.Regras = {{"COD_IBGE", TTipo::Vazio, "Informe o código IBGE!"},
                    {"ID_UF", TTipo::Vazio, "Informe a sigla da UF!"},
                    {"DESCRICAO", TTipo::Vazio, "Informe o nome da cidade!"}};
        d.Campos = {Texto("COD_IBGE", "Cód. IBGE", 7), Texto("DESCRICAO", "Descrição", 100),
                    Lista("ID_UF", "UF", TListaRegistro::UF)};
        return d;
    }();
    return d;
}

// The id is taken only when the new row is posted, so the read-only "Código" has no generated
// number while the operator is still typing. The format "00000" shows id 42 as 00042.
const TDescricaoRegistro& RegistroPessoa() {
    static const TDescricaoRegistro d = [] {
        TDescricaoRegistro d;
        d.LegendaLista = "Manutenção de Pessoas";
        d.LegendaCadastro = "Cadastro de Pessoas";
        d.Provider = &TdtmConnection::dspPessoa;
        d.Chave = "ID_PESSOA";
        d.Id = TIdRegistro::AoGravar;
        d.RotuloChave = "Código";
        d.FormatoChave = "00000";
        // The message is left empty because the text comes from ChecarCNPJouCPF. An empty document
        // passes this rule.
        d.Regras = {{"CNPJ_CPF", TTipo::CNPJouCPF, ""}};
        // A new person starts active and as "F", which gives the CPF label and the CPF mask until
        // the check box is changed.
        d.Padroes = {{"ATIVO", "S"}, {"TIPO_PESSOA", "F"}};
        d.Campos = {Com(Texto("ID_PESSOA", "Código"), TEditor::Leitura),
                    Texto("NOME", "Nome / Razão Social", 60),
                    Marcador("ATIVO", "Ativo?"),
                    Marcador("TIPO_PESSOA", "Pessoa Jurídica?", "J", "F"),
                    Com(Texto("CNPJ_CPF", "CNPJ / CPF", 14), TEditor::Documento),
                    Texto("FONE", "Telefone", 14),
                    Texto("ENDERECO", "Endereço", 60),
                    Texto("NUMERO", "Número", 60),
                    Texto("COMPLEMENTO", "Complemento", 60),
                    Texto("BAIRRO", "Bairro", 60),
                    Lista("CIDADE", "Cidade", TListaRegistro::Cidade),
                    Com(Texto("look_UF", "UF"), TEditor::Leitura),
                    Texto("CEP", "CEP", 8),
                    Texto("EMAIL", "e-mail", 60)};
        return d;
    }();
    return d;
}

// ID_UNIDADE has two rules, and their order matters: an empty code also has fewer than 3
// characters, but the first rule stops the check with its own message. "KG" passes the first and
// fails the second. With the editor's limit of 4, a code has 3 or 4 characters.
const TDescricaoRegistro& RegistroUnidade() {
    static const TDescricaoRegistro d = [] {
        TDescricaoRegistro d;
        d.LegendaLista = "Manutenção de Unidades";
        d.LegendaCadastro = "Cadastro de Unidade";
        d.Provider = &TdtmConnection::dspUnidade;
        d.Chave = "ID_UNIDADE";
        // The wording of the second message is the system's own.
        d.Regras = {{"ID_UNIDADE", TTipo::Vazio, "Informe o código da unidade!"},
                    {"ID_UNIDADE", TTipo::Minimo, "Código da unidade de ter pelo menos 3 caracteres!", 3},
                    {"UNIDADE", TTipo::Vazio, "Informe a descrição da unidade!"}};
        d.Campos = {Com(Texto("ID_UNIDADE", "Unidade", 4), TEditor::Maiusculas),
                    Texto("UNIDADE", "Descrição", 15)};
        return d;
    }();
    return d;
}

const TDescricaoRegistro& RegistroPOS() {
    static const TDescricaoRegistro d = [] {
        TDescricaoRegistro d;
        d.LegendaLista = "Manutenção de POS";
        d.LegendaCadastro = "Cadastro de POS";
        d.Provider = &TdtmConnection::dspPOS;
        d.Chave = "ID_POS";
        d.Id = TIdRegistro::AoCriar;
        d.ChaveVisivel = false;
        // ID_EMPRESA has no editor in Campos, so this default is what fills it on a new row.
        d.Padroes = {{"ID_EMPRESA", 1}};
        d.Campos = {Texto("DESCRICAO", "Descrição", 50), Texto("NUMERO_SERIE", "Número de Série", 50)};
        return d;
    }();
    return d;
}

// The only register with a field from the POS list, which the list constructor leaves closed and
// Mostrar opens when the edit form shows.
const TDescricaoRegistro& RegistroAdquirente() {
    static const TDescricaoRegistro d = [] {
        TDescricaoRegistro d;
        d.LegendaLista = "Manutenção de Adquirentes";
        d.LegendaCadastro = "Cadastro de Adquirente";
        d.Provider = &TdtmConnection::dspAdquirente;
        d.Chave = "ID_ADQUIRENTE";
        d.Id = TIdRegistro::AoCriar;
        d.ChaveVisivel = false;
        d.Campos = {Texto("DESCRICAO", "Nome da Adquirente", 50), Texto("CNPJ", "CNPJ", 14),
                    Texto("MERCHANTID", "Estabelecimento (MerchantID)", 50),
                    Texto("CHAVE_REQUISICAO", "Chave de Requisição", 50),
                    Lista("ID_POS", "P.O.S,", TListaRegistro::POS)};
        return d;
    }();
    return d;
}

const TDescricaoRegistro& RegistroCaixa() {
    static const TDescricaoRegistro d =
        Simples("Caixa", "Caixa", &TdtmConnection::dspCaixa, "ID_CAIXA", "Descrição");
    return d;
}

const TDescricaoRegistro& RegistroOperador() {
    static const TDescricaoRegistro d =
        Simples("Operador", "Operador", &TdtmConnection::dspOperador, "ID_OPERADOR", "Nome");
    return d;
}

const TDescricaoRegistro& RegistroTurno() {
    static const TDescricaoRegistro d =
        Simples("Turno", "Turno", &TdtmConnection::dspTurno, "ID_TURNO", "Descrição");
    return d;
}

// Starts from Simples for the key, its caption and the id rule, then replaces Campos as a whole,
// so the NOME field made there is dropped in favour of DESCRICAO.
const TDescricaoRegistro& RegistroFormaPagamento() {
    static const TDescricaoRegistro d = [] {
        TDescricaoRegistro d = Simples("Formas de Pagamento", "Forma de Pagamento",
                                       &TdtmConnection::dspFormaPagto, "ID", "Descrição");
        // The defaults match values the editors can show: TIPO 1 is Dinheiro, and "N" is the
        // unchecked state of both check boxes.
        d.Padroes = {{"TIPO", 1}, {"TEF", "N"}, {"POS", "N"}};
        d.ColunasLista = {"ID", "DESCRICAO", "ATIVO"};
        d.Campos = {Texto("DESCRICAO", "Descrição", 50),
                    Opcoes("TIPO", "TIPO",
                           {{"Dinheiro", "1"},
                            {"Cheque", "2"},
                            {"Cartao", "3"},
                            {"Vale", "4"},
                            {"Crediario", "5"},
                            {"Outros", "9"}}),
                    Opcoes("ID_NFE", "Código para NF-e", Codigos({1, 2, 3, 4, 5, 10, 11, 12, 13, 99})),
                    Opcoes("ID_SAT", "Código para SAT", Codigos({1, 2, 3, 4, 5, 10, 11, 12, 13, 90, 99})),
                    Marcador("TEF", "Finalizadora utiliza TEF ?"),
                    Marcador("POS", "Finalizadora utiliza POS?")};
        return d;
    }();
    return d;
}

// Only an exact "F" gives the 11-digit CPF mask; an empty type falls to the 14-digit CNPJ mask.
std::string MascaraDocumento(const std::string& tipoPessoa) {
    return tipoPessoa == "F" ? "999.999.999-99;0;_" : "99.999.999/9999-99;0;_";
}

// Keeps a reference to descricao, which must outlive the controller, as the static descriptions
// do. The connection and look-up modules must exist before this runs, because their providers are
// taken here.
TControleRegistroManutencao::TControleRegistroManutencao(const TDescricaoRegistro& descricao,
                                                         TClientDataSet& registros, IMensagens& mensagens)
    : TControleManutencao(registros, mensagens), descricao_(descricao) {
    TDataSetProvider& provider = dtmConnection->*descricao_.Provider;
    cdsRegistros.SetProvider(provider);
    TAjustesCampos& ajustes = cdsRegistros.Ajustes;
    if (!descricao_.RotuloChave.empty())
        ajustes.Campo(descricao_.Chave).DisplayLabel = descricao_.RotuloChave;
    if (!descricao_.FormatoChave.empty())
        ajustes.Campo(descricao_.Chave).DisplayFormat = descricao_.FormatoChave;
    if (!descricao_.ChaveVisivel) ajustes.Campo(descricao_.Chave).Visible = false;
    // The key is skipped so that its form caption doesn't replace RotuloChave in the grid.
    // Read-only fields are skipped too, such as look_UF, which is not a column of the register.
    for (const TCampoRegistro& c : descricao_.Campos)
        if (c.Editor != TCampoRegistro::TEditor::Leitura && !IgualSemCaixa(c.Campo, descricao_.Chave))
            ajustes.Campo(c.Campo).DisplayLabel = c.Rotulo;
    cdsRegistros.OnPostError = TratarPostError;
    cdsRegistros.OnReconcileError = TratarReconciliarErros;
    // The handlers capture this controller, so it must be alive whenever cdsRegistros fires them.
    cdsRegistros.OnNewRecord = [this](TDataSet& ds) { NovoRegistro(ds); };
    // The key is filled before the required-field check, which would otherwise find it empty on a
    // new AoGravar row. The dsInsert test keeps the key of a row that is only being edited.
    cdsRegistros.BeforePost = [this](TDataSet& ds) {
        if (descricao_.Id == TIdRegistro::AoGravar && ds.State() == TDataSetState::dsInsert)
            ds.FieldByName(descricao_.Chave)
                .SetAsInteger(dtmConnection->GetProximoId(Tabela(), descricao_.Chave));
        // Focar is looked up at the moment of the failure, since the edit form sets it long after
        // this constructor has run.
        VerificarCamposObrigatorios(ds, [this](TField& f) {
            if (Focar) Focar(f);
        });
    };

    // The state filter needs the UF list even where no field uses it, so it counts as a use from
    // the start.
    bool usaUF = descricao_.FiltroUF, usaCidades = false;
    for (const TCampoRegistro& c : descricao_.Campos) {
        usaUF = usaUF || c.Lista == TListaRegistro::UF;
        usaCidades = usaCidades || c.Lista == TListaRegistro::Cidade;
    }
    // All three lists get their provider here, but only those the register uses are opened below.
    cdsUF.SetProvider(dtmBuscas->dspUF);
    cdsCidades.SetProvider(dtmBuscas->dspCidade);
    cdsPOS.SetProvider(dtmBuscas->dspPOS);
    AdicionarCidadeUF(cdsCidades);
    if (usaUF) cdsUF.Open();
    if (usaCidades) {
        cdsCidades.Open();
        // Finds the city whose COD_IBGE equals the row's CIDADE and shows its ID_UF, so the
        // person's state follows the city and is not stored.
        cdsRegistros.AddLookupField("look_UF", TFieldType::ftString, 2, cdsCidades, "CIDADE", "COD_IBGE",
                                    "ID_UF");
    }
    // The city list starts empty: no state until the filter changes.
    if (descricao_.FiltroUF) cdsRegistros.ParamByName("UF") = TValor();
    if (!descricao_.ColunasLista.empty()) {
        // Done after each opening, when the fields exist. Every field is hidden first and shown
        // again only if its name is in ColunasLista, ignoring case.
        cdsRegistros.AfterOpen = [this](TDataSet& ds) {
            for (int i = 0; i < ds.FieldCount(); ++i) {
                TField& f = ds.Fields(i);
                f.Visible = false;
                for (const std::string& nome : descricao_.ColunasLista)
                    f.Visible = f.Visible || IgualSemCaixa(nome, f.FieldName);
            }
        };
    }
}

TControleRegistroManutencao::~TControleRegistroManutencao() = default;

// The id is bound as a parameter, and "select *" lets the caller read whichever column it needs.
// If Open raises, the unique_ptr frees the query.
std::unique_ptr<TQuery> TControleRegistroManutencao::GetPessoa(TConexao& conexao, int AIdPessoa) {
    auto q = std::make_unique<TQuery>(conexao, "qryPessoa");
    q->ReadOnly = true;
    q->SetSQL("select * from TB_PESSOA where ID_PESSOA = :ID_PESSOA");
    q->ParamByName("ID_PESSOA") = AIdPessoa;
    q->Open();
    return q;
}

// Taken from the provider, so that the next id is counted in the same table the provider updates.
std::string TControleRegistroManutencao::Tabela() const {
    return (dtmConnection->*descricao_.Provider).UpdateTableName;
}

// Nenhuma also ends at cdsPOS, because a reference must be returned; test the field's Lista before
// calling.
TClientDataSet& TControleRegistroManutencao::Lista(TListaRegistro lista) {
    switch (lista) {
        case TListaRegistro::UF:
            return cdsUF;
        case TListaRegistro::Cidade:
            return cdsCidades;
        case TListaRegistro::POS:
        case TListaRegistro::Nenhuma:
            break;
    }
    return cdsPOS;
}

// A row with a typed key, or one numbered at the post, leaves here without a key. Defaults are set
// after the id, so a default for the key column would replace it.
void TControleRegistroManutencao::NovoRegistro(TDataSet& ds) {
    if (descricao_.Id == TIdRegistro::AoCriar)
        ds.FieldByName(descricao_.Chave)
            .SetAsInteger(dtmConnection->GetProximoId(Tabela(), descricao_.Chave));
    for (const auto& [campo, valor] : descricao_.Padroes) ds.FieldByName(campo).SetValue(valor);
}

// Returns an empty list when cdsUF is closed, as it is for registers that use no states. Rows are
// read by index, in the dataset's order.
std::vector<std::string> TControleRegistroManutencao::EstadosFiltro() const {
    std::vector<std::string> r;
    if (!cdsUF.Active()) return r;
    const TField& f = cdsUF.FieldByName("ID_UF");
    for (int i = 0; i < cdsUF.RecordCount(); ++i) r.push_back(Trim(cdsUF.ValorNaLinha(i, f).AsString()));
    return r;
}

// The parameter is changed while the dataset is closed, and reopening runs the query with the new
// state. The actions are refreshed last because the rows they depend on have changed.
void TControleRegistroManutencao::FiltrarPorEstado(const std::string& uf) {
    cdsRegistros.Close();
    cdsRegistros.ParamByName("UF") = uf;
    cdsRegistros.Open();
    AtualizarAcoes();
}

// Holds both controllers by reference; they must outlive this one.
TControleRegistroCadastro::TControleRegistroCadastro(TControleRegistroManutencao& lista,
                                                     TControleCadastro& cadastro)
    : lista_(lista), cadastro_(cadastro) {}

// A list that is already open is left as it is, so showing the form again doesn't reload it.
void TControleRegistroCadastro::Mostrar() {
    for (const TCampoRegistro& c : Descricao().Campos)
        if (c.Lista == TListaRegistro::POS && !lista_.cdsPOS.Active()) lista_.cdsPOS.Open();
}

// An existing row keeps its key locked, and a generated key is locked even on a new row.
bool TControleRegistroCadastro::ChaveHabilitada() const {
    return Descricao().Id == TIdRegistro::Digitado && cadastro_.IsNovoCadastro();
}

// FindField gives null for a register without TIPO_PESSOA, and the label is then "CPF".
std::string TControleRegistroCadastro::RotuloDocumento() const {
    TField* f = Registro().FindField("TIPO_PESSOA");
    return f && f->AsString() == "J" ? "CNPJ" : "CPF";
}

// Does nothing unless the row is being edited or inserted. Rules run in the order of Regras and
// the first failure raises, so at most one message is shown at a time.
void TControleRegistroCadastro::Verificar() {
    TDataSet& ds = Registro();
    if (!Editando(ds)) return;
    for (const TRegraRegistro& r : Descricao().Regras) {
        TField& f = ds.FieldByName(r.Campo);
        // Trimmed only for the test: a text of spaces counts as empty, but the field's own value
        // is not changed.
        const std::string texto = Trim(f.AsString());
        std::string erro;
        switch (r.Tipo) {
            case TTipo::Vazio:
                if (texto.empty()) erro = r.Mensagem;
                break;
            case TTipo::Minimo:
                // The cast avoids comparing signed with unsigned; a negative Minimo would turn
                // into a huge limit.
                if (TamanhoTexto(texto) < static_cast<std::size_t>(r.Minimo)) erro = r.Mensagem;
                break;
            case TTipo::CNPJouCPF:
                // The check returns an empty text for a valid document, otherwise the message to
                // show.
                if (!texto.empty()) erro = ChecarCNPJouCPF(texto);
                break;
        }
        if (!erro.empty()) {
            // Focus moves before the throw, which ends the method. Focar is empty when no edit
            // form has set it.
            if (lista_.Focar) lista_.Focar(f);
            throw EDatabaseError(erro);
        }
    }
}

// A failed check leaves by exception, so the framework's Ok is not reached.
TResultadoModal TControleRegistroCadastro::Salvar() {
    Verificar();
    return cadastro_.Ok();
}

}  // namespace pdv

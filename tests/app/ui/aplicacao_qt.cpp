// The one QApplication of the Qt tests, made before any test runs.
#include <gtest/gtest.h>

#include <QApplication>

namespace {

class TAplicacaoQt : public ::testing::Environment {
  public:
    void SetUp() override {
        static int argc = 1;
        static char nome[] = "app_ui_tests";
        static char* argv[] = {nome, nullptr};
        app_ = new QApplication(argc, argv);
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
    }

  private:
    QApplication* app_ = nullptr;
};

const auto* registrado = ::testing::AddGlobalTestEnvironment(new TAplicacaoQt);

}  // namespace

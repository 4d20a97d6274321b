// An action of a form, as its controller sees it: name, category, caption,
// shortcut, enabled and visible flags and a handler. The Qt side binds a
// QAction to it (and runs the handler inside the action guard).
#pragma once

#include <functional>
#include <string>

namespace pdv {

class TAcao {
  public:
    TAcao(std::string nome, std::string caption, std::string categoria = {}, std::string atalho = {})
        : Nome(std::move(nome)),
          Caption(std::move(caption)),
          Categoria(std::move(categoria)),
          Atalho(std::move(atalho)) {}
    TAcao(const TAcao&) = delete;
    TAcao& operator=(const TAcao&) = delete;

    const std::string Nome;
    // Changed through SetCaption, so that the view follows.
    std::string Caption;
    const std::string Categoria;
    // Portable key text ("Ctrl+Shift+F11"); empty for none.
    const std::string Atalho;

    void SetCaption(std::string v) {
        if (v == Caption) return;
        Caption = std::move(v);
        if (OnChange) OnChange();
    }

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v) {
        if (v == enabled_) return;
        enabled_ = v;
        if (OnChange) OnChange();
    }
    bool Visible() const { return visible_; }
    void SetVisible(bool v) {
        if (v == visible_) return;
        visible_ = v;
        if (OnChange) OnChange();
    }

    // What the action does; an action without one does nothing.
    std::function<void()> OnExecute;
    // Runs the handler when the action is enabled; false when it did not run.
    bool Execute() {
        if (!enabled_ || !OnExecute) return false;
        OnExecute();
        return true;
    }

    // The view's notification of a change of the flags.
    std::function<void()> OnChange;

  private:
    bool enabled_ = true;
    bool visible_ = true;
};

}  // namespace pdv

#include "dll/Routines.h"

#include <dlfcn.h>
#include <libintl.h>

#include <filesystem>
#include <string>

#include "vcl/TControl.h"

namespace Dll {

namespace {

constexpr const char* kDomain = "edita";

// The catalogues live in locale/ beside this package.
void BindCatalogue() {
  static const bool bound = [] {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&BindCatalogue), &info) && info.dli_fname) {
      const auto dir = std::filesystem::path(info.dli_fname).parent_path() / "locale";
      bindtextdomain(kDomain, dir.c_str());
    }
    bind_textdomain_codeset(kDomain, "UTF-8");
    return true;
  }();
  (void)bound;
}

Vcl::String Translate(const Vcl::String& text) {
  if (text.IsEmpty() || text.View().find('\0') != std::string_view::npos) return text;
  const std::string utf8 = Vcl::ToUtf8(text);
  const char* translated = dgettext(kDomain, utf8.c_str());
  if (translated == utf8.c_str() || utf8 == translated) return text;
  return Vcl::FromUtf8(translated);
}

}  // namespace

void Trad(Vcl::TComponent* window) {
  if (window == nullptr) return;
  BindCatalogue();
  const auto translate = [](Vcl::TComponent* c) {
    if (auto* control = dynamic_cast<Vcl::TControl*>(c)) control->SetCaption(Translate(control->Caption()));
  };
  translate(window);
  for (int i = 0; i < window->ComponentCount(); ++i) translate(window->Components(i));
}

bool EmptyString(const Vcl::String& s) {
  for (char c : s.View())
    if (static_cast<unsigned char>(c) > ' ') return false;
  return true;
}

}  // namespace Dll

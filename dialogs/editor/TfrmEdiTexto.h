// The text editor window: the existing text shown read-only, an edit line, and an on-screen
// keyboard whose keys reach the same key handlers as a physical keyboard.
#pragma once

#include <memory>
#include <vector>

#include "EditaTexto.h"
#include "TEditorAccessibility.h"
#include "dll/Routines.h"
#include "dll/TBlendedBitBtn.h"
#include "dll/TBlendedShape.h"
#include "vcl/TBevel.h"
#include "vcl/TForm.h"
#include "vcl/TLabel.h"
#include "vcl/TShape.h"
#include "vcl/TTimer.h"

namespace Cli_Lum00731 {

using namespace Vcl;
// What the window takes from the shared component package: its key and panel controls and
// its two routines.
using Dll::EmptyString;
using Dll::TBlendedBitBtn;
using Dll::TBlendedShape;
using Dll::Trad;
using Dll::TradTexto;

class TfrmEdiTexto : public TForm {
  VCL_CLASS(TfrmEdiTexto)

 public:
  // Components, in the order the window resource creates them.
  TShape* blsBorda = nullptr;
  TBlendedShape* BlendedShape1 = nullptr;
  TBevel* Bevel1 = nullptr;
  TLabel* lblTexto = nullptr;
  TBlendedShape* blsKeyBoard = nullptr;
  TBlendedShape* blsCabec = nullptr;
  TLabel* lblTitulo = nullptr;
  TLabel* lblCodTela = nullptr;
  TBlendedBitBtn* sbt1 = nullptr;
  TBlendedBitBtn* sbt2 = nullptr;
  TBlendedBitBtn* sbt3 = nullptr;
  TBlendedBitBtn* sbt4 = nullptr;
  TBlendedBitBtn* sbt5 = nullptr;
  TBlendedBitBtn* sbt6 = nullptr;
  TBlendedBitBtn* sbt7 = nullptr;
  TBlendedBitBtn* sbt8 = nullptr;
  TBlendedBitBtn* sbt9 = nullptr;
  TBlendedBitBtn* sbt0 = nullptr;
  TBlendedBitBtn* sbtFiltro = nullptr;
  TBlendedBitBtn* spdBackSpace = nullptr;
  TBlendedBitBtn* sbtq = nullptr;
  TBlendedBitBtn* sbtw = nullptr;
  TBlendedBitBtn* sbte = nullptr;
  TBlendedBitBtn* sbtr = nullptr;
  TBlendedBitBtn* sbtt = nullptr;
  TBlendedBitBtn* sbty = nullptr;
  TBlendedBitBtn* sbtu = nullptr;
  TBlendedBitBtn* sbti = nullptr;
  TBlendedBitBtn* sbto = nullptr;
  TBlendedBitBtn* sbtp = nullptr;
  TBlendedBitBtn* sbt_ = nullptr;
  TBlendedBitBtn* sbtCorrigir = nullptr;
  TBlendedBitBtn* sbta = nullptr;
  TBlendedBitBtn* sbts = nullptr;
  TBlendedBitBtn* sbtd = nullptr;
  TBlendedBitBtn* sbtf = nullptr;
  TBlendedBitBtn* sbtg = nullptr;
  TBlendedBitBtn* sbth = nullptr;
  TBlendedBitBtn* sbtj = nullptr;
  TBlendedBitBtn* sbtk = nullptr;
  TBlendedBitBtn* sbtl = nullptr;
  TBlendedBitBtn* sbtCCdil = nullptr;
  TBlendedBitBtn* sbtEnter = nullptr;
  TBlendedBitBtn* sbtz = nullptr;
  TBlendedBitBtn* sbtx = nullptr;
  TBlendedBitBtn* sbtc = nullptr;
  TBlendedBitBtn* sbtv = nullptr;
  TBlendedBitBtn* sbtb = nullptr;
  TBlendedBitBtn* sbtn = nullptr;
  TBlendedBitBtn* sbtm = nullptr;
  TBlendedBitBtn* sbtVirgula = nullptr;
  TBlendedBitBtn* sbtPonto = nullptr;
  TBlendedBitBtn* sbtBarraD = nullptr;
  TBlendedBitBtn* sbtSair = nullptr;
  TBlendedBitBtn* sbtShift = nullptr;
  TBlendedBitBtn* sbtEspaco = nullptr;
  TBlendedBitBtn* sbtCapsLock = nullptr;
  TBevel* Bevel2 = nullptr;
  TLabel* lblTextoOrig = nullptr;

  // The dialog.
  bool boCapsLock = false;
  bool boShift = false;
  String TextoRetorno;
  // Which handler closed the window: set with TextoRetorno, so the two always agree; a
  // window closed by anything else keeps Closed and its empty TextoRetorno.
  TEnding Ending = TEnding::Closed;
  String TextoOrig;
  String Titulo;

  // Creates the window from its resource, TFRMEDITEXTO.
  explicit TfrmEdiTexto(TComponent* owner);

  // Prepares a freshly created window for a dialog: case state reset with the shift armed,
  // the existing text and the title kept for activation.
  void InicializaForm(const String& Titulo, const String& Texto, std::int32_t a, std::int32_t b,
                      std::int32_t c);
  // Sends each byte of Text to the window's own handle, as a character or as a key-down, and
  // then, if SendEnter, a Return key-down.
  void PostText(const String& Text, bool SendEnter, bool AsChar);

  // The idle timeout of the next showing: after Ms milliseconds without a key or a press the
  // dialog ends as the exit key ends it, with the ending TimedOut; in the last ten seconds (the
  // last third of a shorter time; with an accessibility module asked for, the last twenty, or
  // the whole of a shorter time, said) the title line counts the seconds down, and any input
  // gives the full time back. 0: none.
  void DefineTempoLimite(std::int32_t Ms);

  Win::LRESULT WndProc(Win::UINT message, Win::WPARAM wParam, Win::LPARAM lParam) override;

  // The key a physical keypad has reached (the arrows move a ring over the keys in reading
  // order, Insert types it, while an accessibility module is asked for), or none before the
  // first arrow.
  TBlendedBitBtn* FocusedKey() const { return FFocusKey; }

  // Window events.
  void FormCreate(TObject* Sender);
  void FormActivate(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void FormKeyPress(TObject* Sender, char& Key);
  void FormKeyDown(TObject* Sender, std::uint16_t& Key, TShiftState Shift);
  void FormKeyUp(TObject* Sender, std::uint16_t& Key, TShiftState Shift);

  // Keys.
  void spdShiftClick(TObject* Sender);
  void sbtShiftClick(TObject* Sender);
  void sbtCapsLockClick(TObject* Sender);
  void sbtEnterClick(TObject* Sender);
  void sbtSairClick(TObject* Sender);
  void sbtFiltroClick(TObject* Sender);
  void sbt1Click(TObject* Sender);
  void sbtCCdilClick(TObject* Sender);
  void spdBackSpaceClick(TObject* Sender);
  void sbtCorrigirClick(TObject* Sender);

  // Published handlers that no key is bound to.
  void spd1Click(TObject* Sender);
  void spdCCdilClick(TObject* Sender);
  void spdSairClick(TObject* Sender);
  void spdLimparClick(TObject* Sender);
  void spdBackSpceClick(TObject* Sender);
  void spdEnterlick(TObject* Sender);

 protected:
  // The native window's title follows the title line.
  void Activate() override;

 private:
  void Relabel(bool upper);
  // The high-contrast look, asked for by the option or EDITA_HIGH_CONTRAST: white and yellow on
  // black, each key outlined, every text at least 7:1 against what is behind it; positions and
  // sizes as drawn in the usual look.
  void ApplyHighContrast();
  // Sends keys as key-downs, then repaints the window if it still exists.
  void PostTextAndRefresh(const String& keys);

  // Physical keys shown on the on-screen keys: a key-down of Return, BackSpace, Escape,
  // Delete, Caps Lock or Shift shows its key pressed until its key-up; a character a key
  // shows, until the key-up of the key-down it came with, or for kFlashMs when none came
  // before it. What PostText sends shows nothing.
  void ShowPhysicalKeyDown(std::uint16_t vk);
  void ShowPhysicalChar(std::uint8_t code);
  void ShowPhysicalKeyUp(std::uint16_t vk);
  // Every physical key shown pressed goes back to normal (the window lost the keyboard).
  void ShowNoPhysicalKeys();
  TBlendedBitBtn* KeyOfCommand(std::uint16_t vk);
  TBlendedBitBtn* KeyOfChar(std::uint8_t code);
  // Shows key pressed while a physical key holds it or it is flashing.
  void ReshowKey(TBlendedBitBtn* key);
  void FlashTimer(TObject* Sender);
  struct THeldKey {
    std::uint16_t Vk;
    TBlendedBitBtn* Key;
  };
  std::vector<THeldKey> FHeldKeys;      // the on-screen key each physical key held shows
  std::uint16_t FCharPendingVk = 0;     // the key-down whose character may come next
  TBlendedBitBtn* FFlashKey = nullptr;  // shown for a character that has no key-up
  TTimer* FFlashTimer = nullptr;
  int FPostingText = 0;  // PostText is sending

  // The keypad's focus: Left and Right the previous and next key in reading order, Up and
  // Down the nearest key of the row above and below; the first arrow reaches the first key.
  void MoveFocus(std::uint16_t vk);
  TBlendedBitBtn* FFocusKey = nullptr;

  // The idle timeout.
  void RestartIdle();
  void ScheduleIdle();
  void IdleTimer(TObject* Sender);
  void ShowSecondsLeft(int seconds);
  TTimer* FIdleTimer = nullptr;
  std::int32_t FIdleLimitMs = 0;
  std::int64_t FLastInputMs = 0;
  int FSecondsShown = 0;  // the count in the title line; 0 while it shows the title
  String FTitleShown;     // what the title line said before the count replaced it

  std::unique_ptr<TEditorAccessibility> FAccess;  // while speech or a screen reader is asked for
};

// True for the characters the edit line takes.
bool IsAcceptedChar(std::uint8_t code);

}  // namespace Cli_Lum00731

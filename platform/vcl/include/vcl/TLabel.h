// A line or block of text on its parent; no window, no focus.
#pragma once

#include "vcl/TControl.h"

namespace Vcl {

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

class TLabel : public TGraphicControl {
  VCL_CLASS(TLabel)

 public:
  explicit TLabel(TComponent* owner);

  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment v);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool v);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool v);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool v);
  // When the text overflows the label, show its end rather than its beginning.
  bool ShowEnd() const { return FShowEnd; }
  void SetShowEnd(bool v);

  void Paint(TCanvas& canvas) override;
  void Loaded() override;

 protected:
  void CaptionChanged() override;
  void FontChanged() override;

 private:
  void AdjustBounds();

  TAlignment FAlignment = TAlignment::taLeftJustify;
  bool FTransparent = false;
  bool FWordWrap = false;
  bool FAutoSize = true;
  bool FShowEnd = false;
};

}  // namespace Vcl

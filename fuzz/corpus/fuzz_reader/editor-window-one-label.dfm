// The text editor window: 751 x 458, borderless, centred; a header with the title, the existing
// text greyed in a raised frame, the edit line in a larger one, and a 49-key keyboard.
object frmEdiTexto: TFuzzForm
  Left = 0
  Top = 0
  BorderIcons = []
  BorderStyle = bsNone
  Caption = 'Editor de texto'
  ClientHeight = 458
  ClientWidth = 751
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  Position = poScreenCenter
  PixelsPerInch = 96
  TextHeight = 13
  OnCreate = FormCreate
  OnKeyPress = FormKeyPress
  object lblTitulo: TLabel
    Left = 14
    Top = 7
    Width = 686
    Height = 21
    Alignment = taCenter
    AutoSize = False
    Caption = 'Editor de texto'
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clBlack
    Font.Height = -16
    Font.Name = 'Tahoma'
    Font.Style = [fsBold]
    ParentFont = False
    Transparent = True
    WordWrap = True
  end
end

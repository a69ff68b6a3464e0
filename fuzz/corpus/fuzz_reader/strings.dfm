// Strings of every form the resource text allows.
object frmFuzz: TFuzzForm
  Caption = 'It''s '#231'a: ação' + ' e mais'
  Tag = $7FFFFFFF
  Left = -20
  BorderIcons = [biSystemMenu, biMinimize]
  OnKeyPress = FormKeyPress
  object lblTexto: TLabel
    Caption = #79#98#115#101#114#118#97#231#227#111
    Font.Style = [fsBold, fsItalic]
    Font.Color = clNavy
    Font.Height = -16
  end
  object lblTitulo: TLabel
    Caption = ''
    Alignment = taCenter
    WordWrap = True
  end
end

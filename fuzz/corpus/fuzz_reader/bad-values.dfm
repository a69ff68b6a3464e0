object frmFuzz: TFuzzForm
  Left = 99999999999
  Top = -$
  Color = clNoSuchColour
  Caption = 'unterminated
end

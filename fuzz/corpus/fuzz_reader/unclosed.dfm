object frmFuzz: TFuzzForm
  object blsBorda: TShape
    Align = alClient
    Pen.Width = 2

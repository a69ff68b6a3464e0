object frmFuzz: TFuzzForm
  object lblTexto: TLabel
  end
  object lblTexto: TLabel
  end
end

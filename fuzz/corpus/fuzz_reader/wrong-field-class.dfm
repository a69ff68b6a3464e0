object frmFuzz: TFuzzForm
  object lblTexto: TShape
  end
end

object frmFuzz: TFuzzForm
  object lblTexto: TLabel
    object lblTitulo: TLabel
    end
  end
end

object frmFuzz: TFuzzForm
  object sbtq: TShape
  end
end

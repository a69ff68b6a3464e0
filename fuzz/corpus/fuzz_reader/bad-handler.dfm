object frmFuzz: TFuzzForm
  OnKeyPress = FormCreate
  OnCreate = FormKeyPress
end

object frmFuzz: TFuzzForm
end

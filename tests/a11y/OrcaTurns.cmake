# Included by ctest after the cases are discovered: Orca refuses to start while another of the
# same user runs, so the cases that start it take turns.
set_tests_properties(atspi_test.AtSpiTest.OrcaPresentsTheDialogAndItsEditLine
                     atspi_own_bridge_test.AtSpiOwnBridgeTest.OrcaPresentsTheNonBlockingDialogAndItsEditLine
                     PROPERTIES RESOURCE_LOCK orca)

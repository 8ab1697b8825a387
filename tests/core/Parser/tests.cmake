# Tests of core/Parser, one file per class.
vmr_test_suite(test_core_parser
)

# One line per reader of outside input: vmr_fuzzer(<name> <source>), with its
# seeds in corpus/<name>/.
vmr_fuzzer(sfreader_memory sfreader_memory.cpp)
vmr_fuzzer(sfreader_file sfreader_file.cpp)
vmr_fuzzer(sfrecord sfrecord.cpp)
vmr_fuzzer(detect detect.cpp)
vmr_fuzzer(ini_product ini_product.cpp)
vmr_fuzzer(ini_sections ini_sections.cpp)
vmr_fuzzer(spool_file_type spool_file_type.cpp)
vmr_fuzzer(cmdline cmdline.cpp)
vmr_fuzzer(attributes attributes.cpp)
vmr_fuzzer(text text.cpp)

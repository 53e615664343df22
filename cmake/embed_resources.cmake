# Writes a compiled resource file (.res) as a C++ source that embeds its bytes and hands
# them to the platform when the module is loaded.
#   cmake -DINPUT=file.res -DOUTPUT=file_res.cpp -P embed_resources.cmake
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
if(digits EQUAL 0)
  message(FATAL_ERROR "${INPUT} is empty")
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REPEAT "0x..," 16 row)
string(REGEX REPLACE "(${row})" "\\1\n    " bytes "${bytes}")
get_filename_component(name ${INPUT} NAME)
file(WRITE ${OUTPUT}.tmp
"// Generated at build time from ${name}; not to be edited.
#include \"qresources.h\"

namespace {

alignas(4) QUORL_RESOURCE_DATA const unsigned char kResources[] = {
    ${bytes}
};

const QuorlResourceRegistration kRegistration(kResources, sizeof kResources);

}  // namespace
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)

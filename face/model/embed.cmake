# cmake -DNAME=<function> -DINPUT=<table> -DOUTPUT=<source> -P embed.cmake: writes a function that returns the table.
file(READ ${INPUT} bytes HEX)
string(REGEX REPLACE "(..)" "\\\\x\\1" bytes "${bytes}")
file(WRITE ${OUTPUT} "#include \"face/model/tables.h\"
qv::Bytes qv::face::${NAME}()
{
    static const unsigned char bytes[] = \"${bytes}\";
    return {bytes, sizeof bytes - 1};
}
")

// Stands in for the main program: carries the file version note of 5.1.0.12 and does nothing.
__asm__(".pushsection .note.lumbra, \"a\", @note\n"
        ".balign 4\n"
        ".long 7, 8, 1\n"
        ".asciz \"Lumbra\"\n"
        ".balign 4\n"
        ".short 5, 1, 0, 12\n"
        ".popsection\n");

int main()
{
    return 0;
}

/* The version note a released executable carries (name "Lumbra", type 1, major.minor.release.build as
   little-endian 16-bit numbers), so the statistics report of the tests reads version 5.1.1.159. */
    .section .note.lumbra, "a", @note
    .balign 4
    .long 7
    .long 8
    .long 1
    .asciz "Lumbra"
    .balign 4
    .short 5, 1, 1, 159
    .balign 4
    .section .note.GNU-stack, "", @progbits

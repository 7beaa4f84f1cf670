// The built-in network image, taken verbatim from the repository at build
// time, in the read-only data of an ELF object.
    .section .rodata
    .balign 64
    .globl ormick_nn_image
    .globl ormick_nn_image_end
ormick_nn_image:
    .incbin ORMICK_NN_IMAGE_FILE
ormick_nn_image_end:
    .section .note.GNU-stack,"",@progbits

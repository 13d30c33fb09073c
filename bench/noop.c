/* noop.c: a program that does nothing, the floor for any process. Built
   static, so that it pays no dynamic linking either. */
int main(void) { return 0; }

// The editor package's stylesheet; the application stylesheet, imported after every
// script of the page, comes later and wins.
import "@milkdown/crepe/theme/common/style.css";
import "@milkdown/crepe/theme/classic.css";

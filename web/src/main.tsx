import { mountPage } from "./mount";

mountPage();

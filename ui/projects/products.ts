// The user's saved products, stored under "products" (newest saved first) with a debounced
// write, flushed at once when the page is hidden or unloaded.
import { create } from "zustand";
import { deepClone, newId } from "../app/helpers";
import { toast } from "../app/store";
import { getPlatform } from "../platform/platform";
import { debouncedWrite, flushBeforePageGoes } from "../app/debouncedWrite";
import { useTemplateStore } from "../templates/userTemplates";
import { isPageEmpty, type Project } from "./project";
import { readOutsideLayout } from "./projectReader";
import { useProjectStore } from "./projectStore";
import {
  binOfShownPhotos,
  buildProduct,
  findProduct,
  normaliseProduct,
  productCode,
  productName,
  productToProject,
  type LayoutReader,
  type Product,
} from "./productsModel";

export * from "./productsModel";

export const PRODUCTS_KEY = "products";
const WRITE_DELAY_MS = 250;

/** What a product edit may change; the id, schema and creation time stay. */
export type ProductChanges = Partial<Omit<Product, "schema" | "version" | "id" | "createdAt">>;

export interface SaveLayoutOptions {
  name: string;
  code?: string;
  /** Save as a second product even when the layout came from one. */
  asNew?: boolean;
}

export interface ProductsStore {
  loaded: boolean;
  products: Product[];

  /** Reads the stored list; each entry's layout part is checked with `readLayout` (the package's layout reader). */
  load(readLayout?: LayoutReader): Promise<void>;
  get(id: string): Product | undefined;
  find(text: string): Product | undefined;
  saveLayout(project: Project, options: SaveLayoutOptions): Product;
  update(id: string, changes: ProductChanges): void;
  duplicate(id: string): Product | null;
  add(products: Product[]): void;
  remove(id: string): void;
  /** A new layout to print or edit the product, on the current version of its template. */
  layout(product: Product): Project;
}

// Stored entries that could not be read are left out of the list but written back after it,
// so a damaged entry is never destroyed by the next save.
let unreadable: unknown[] = [];

const storedList = debouncedWrite({
  key: PRODUCTS_KEY,
  delayMs: WRITE_DELAY_MS,
  value: () => [...useProductsStore.getState().products, ...unreadable],
  failureTitle: "Couldn't save products",
});

/** Writes a pending change at once; nothing to do when none is pending. */
export function flushProducts(): Promise<void> {
  return storedList.flush();
}

flushBeforePageGoes(flushProducts);

export const useProductsStore = create<ProductsStore>()((set, get) => {
  function setProducts(products: Product[]): void {
    set({ products });
    storedList.schedule();
  }

  return {
    loaded: false,
    products: [],

    async load(readLayout = readOutsideLayout) {
      const stored = await getPlatform().readJson(PRODUCTS_KEY);
      const entries: unknown[] = Array.isArray(stored) ? stored : [];
      const products: Product[] = [];
      unreadable = [];
      for (const entry of entries) {
        const product = normaliseProduct(entry, readLayout);
        if (product) products.push(product);
        else unreadable.push(entry);
      }
      set({ products, loaded: true });
    },

    get(id) {
      return get().products.find((product) => product.id === id);
    },

    find(text) {
      return findProduct(get().products, text);
    },

    saveLayout(project, { name, code, asNew }) {
      const existing = asNew || !project.productId ? undefined : get().get(project.productId);
      const product = buildProduct(project, { name, code, existing });
      setProducts([product, ...get().products.filter((p) => p.id !== product.id)]);
      return product;
    },

    update(id, changes) {
      const products = get().products;
      if (!products.some((p) => p.id === id)) return;
      const cleaned: ProductChanges = { ...changes };
      if (cleaned.name !== undefined) cleaned.name = productName(cleaned.name);
      if (cleaned.code !== undefined) cleaned.code = productCode(cleaned.code);
      const updatedAt = Date.now();
      setProducts(products.map((p) => (p.id === id ? { ...p, ...cleaned, updatedAt } : p)));
    },

    duplicate(id) {
      const original = get().get(id);
      if (!original) return null;
      const now = Date.now();
      const copy: Product = {
        ...deepClone(original),
        id: newId("prd"),
        name: productName(`${original.name} copy`),
        code: "",
        createdAt: now,
        updatedAt: now,
      };
      setProducts([copy, ...get().products]);
      return copy;
    },

    add(products) {
      const added = new Set(products.map((p) => p.id));
      setProducts([...products, ...get().products.filter((p) => !added.has(p.id))]);
    },

    remove(id) {
      const products = get().products;
      if (!products.some((p) => p.id === id)) return;
      setProducts(products.filter((p) => p.id !== id));
    },

    layout(product) {
      const project = productToProject(product, useTemplateStore.getState().get(product.template.id));
      project.bin = binOfShownPhotos(project);
      return project;
    },
  };
});

/** Opens a product's sheets as the current layout, through the layout store's open action. */
export function openProductLayout(
  product: Product,
  openProject: (project: Project) => void = (project) => useProjectStore.getState().openProject(project),
): void {
  openProject(useProductsStore.getState().layout(product));
}

/** The name and code typed into the product dialog. */
export interface TypedProductDetails {
  name: string;
  code: string;
}

/** What the save command needs from the open layout and from the interface. */
export interface SaveAsProductContext {
  /** The open layout, or null when none is open. */
  project: Project | null;
  /** Points the open layout at the saved product, without an undo step. */
  setProductId(id: string): void;
  /** The product dialog: the typed values, or null when cancelled or the name is blank. */
  askProductDetails(defaults: TypedProductDetails, title: string, confirmLabel: string): Promise<TypedProductDetails | null>;
}

/** The save command's context over the layout open in the layout store. */
export function openLayoutContext(askProductDetails: SaveAsProductContext["askProductDetails"]): SaveAsProductContext {
  const project = useProjectStore.getState().project;
  return {
    project,
    setProductId(id) {
      const store = useProjectStore.getState();
      // Only the layout that was saved points at the product, even if another one opened meanwhile.
      if (!project || store.project?.id !== project.id) return;
      store.mutate((draft) => {
        draft.productId = id;
      }, { history: false });
    },
    askProductDetails,
  };
}

/** The Layout view's "Save as product" command; answers the saved product, or null when nothing was saved. */
export async function saveAsProduct(context: SaveAsProductContext, asNew = false): Promise<Product | null> {
  const { project } = context;
  if (!project) return null;
  if (project.pages.every(isPageEmpty)) {
    toast("info", "Nothing to save yet", "Put your designs on the sheets first, then save them as a product.");
    return null;
  }
  const store = useProductsStore.getState();
  const existing = asNew || !project.productId ? undefined : store.get(project.productId);
  const details = await context.askProductDetails(
    { name: existing?.name ?? project.name.replace(/ layout$/, ""), code: existing?.code ?? "" },
    existing ? `Update \u201c${existing.name}\u201d?` : "Save as a product",
    existing ? "Update product" : "Save product",
  );
  if (!details) return null;
  // The dialog was open a while: save against the product as it is now (it may have been deleted).
  const product = useProductsStore.getState().saveLayout(project, { ...details, asNew: !existing });
  context.setProductId(product.id);
  toast(
    "success",
    existing && product.id === existing.id ? "Product updated" : "Product saved",
    `\u201c${product.name}\u201d is in Templates \u2192 Products, ready to print again.`,
  );
  return product;
}

import adapter from '@sveltejs/adapter-static';

// The host embeds the build output and serves it at the root of its own
// origin, so the page is a single-page app with index.html as the fallback.
// The output folder can be moved, so that each build folder of the host
// gets its own copy.
const pages = process.env.KAVRI_PAGE_OUT ?? 'build';

/** @type {import('@sveltejs/kit').Config} */
export default {
	kit: {
		adapter: adapter({ pages, assets: pages, fallback: 'index.html', strict: false }),
		typescript: {
			// The browser tests and benchmarks are plain node scripts, not part of the page.
			config(config) {
				config.include = config.include.filter((pattern) => !pattern.startsWith('../tests/'));
			}
		}
	}
};
